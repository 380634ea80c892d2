/*
 * Draws the game's 320 by 200 picture into an SDL window through GL shaders, with a board, a mark
 * and a note laid over it. Open makes the context, loads the calls and builds the programs,
 * textures and vertex buffer; Render draws a frame and Present shows it. For the CRT look Render
 * first has Beams draw the picture into a texture of its own, then spreads that over the target.
 * Each drawing step goes through Quad, and relies on the program, texture and viewport bound just
 * before it.
 */
#include "host/sdl/gl_picture.h"

#include <cstring>

namespace host {

#ifdef _WIN32
// GL's entry points use this calling convention on Windows; on 32 bits a plain pointer type would
// leave the stack wrong after a call.
#define SORUK_GL_CALL __stdcall
#else
#define SORUK_GL_CALL
#endif

// The few GL calls drawn with, the same in OpenGL 2.1 and OpenGL ES 2.0.
struct GlCalls {
    // Plain C types stand for GL's own: unsigned for enums and object names, unsigned char for a
    // boolean, ptrdiff_t for a buffer's size. Each signature must match GL's exactly, as the cast
    // in Load hides a mismatch from the compiler.
    const unsigned char*(SORUK_GL_CALL* GetString)(unsigned);
    void(SORUK_GL_CALL* Viewport)(int, int, int, int);
    void(SORUK_GL_CALL* ClearColor)(float, float, float, float);
    void(SORUK_GL_CALL* Clear)(unsigned);
    void(SORUK_GL_CALL* Enable)(unsigned);
    void(SORUK_GL_CALL* Disable)(unsigned);
    void(SORUK_GL_CALL* BlendFunc)(unsigned, unsigned);
    void(SORUK_GL_CALL* GenTextures)(int, unsigned*);
    void(SORUK_GL_CALL* DeleteTextures)(int, const unsigned*);
    void(SORUK_GL_CALL* BindTexture)(unsigned, unsigned);
    void(SORUK_GL_CALL* TexParameteri)(unsigned, unsigned, int);
    void(SORUK_GL_CALL* TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    void(SORUK_GL_CALL* TexSubImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    void(SORUK_GL_CALL* PixelStorei)(unsigned, int);
    unsigned(SORUK_GL_CALL* CreateShader)(unsigned);
    void(SORUK_GL_CALL* ShaderSource)(unsigned, int, const char* const*, const int*);
    void(SORUK_GL_CALL* CompileShader)(unsigned);
    void(SORUK_GL_CALL* GetShaderiv)(unsigned, unsigned, int*);
    void(SORUK_GL_CALL* GetShaderInfoLog)(unsigned, int, int*, char*);
    void(SORUK_GL_CALL* DeleteShader)(unsigned);
    unsigned(SORUK_GL_CALL* CreateProgram)();
    void(SORUK_GL_CALL* AttachShader)(unsigned, unsigned);
    void(SORUK_GL_CALL* BindAttribLocation)(unsigned, unsigned, const char*);
    void(SORUK_GL_CALL* LinkProgram)(unsigned);
    void(SORUK_GL_CALL* GetProgramiv)(unsigned, unsigned, int*);
    void(SORUK_GL_CALL* DeleteProgram)(unsigned);
    void(SORUK_GL_CALL* UseProgram)(unsigned);
    int(SORUK_GL_CALL* GetUniformLocation)(unsigned, const char*);
    void(SORUK_GL_CALL* Uniform1i)(int, int);
    void(SORUK_GL_CALL* Uniform1f)(int, float);
    void(SORUK_GL_CALL* Uniform4f)(int, float, float, float, float);
    void(SORUK_GL_CALL* GenBuffers)(int, unsigned*);
    void(SORUK_GL_CALL* DeleteBuffers)(int, const unsigned*);
    void(SORUK_GL_CALL* BindBuffer)(unsigned, unsigned);
    void(SORUK_GL_CALL* BufferData)(unsigned, std::ptrdiff_t, const void*, unsigned);
    void(SORUK_GL_CALL* VertexAttribPointer)(unsigned, int, unsigned, unsigned char, int, const void*);
    void(SORUK_GL_CALL* EnableVertexAttribArray)(unsigned);
    void(SORUK_GL_CALL* DrawArrays)(unsigned, int, int);
    void(SORUK_GL_CALL* GenFramebuffers)(int, unsigned*);
    void(SORUK_GL_CALL* DeleteFramebuffers)(int, const unsigned*);
    void(SORUK_GL_CALL* BindFramebuffer)(unsigned, unsigned);
    void(SORUK_GL_CALL* FramebufferTexture2D)(unsigned, unsigned, unsigned, unsigned, int);
    unsigned(SORUK_GL_CALL* CheckFramebufferStatus)(unsigned);
};

namespace {

// These are GL's own token values, the same on the desktop and in ES, so one set serves both
// contexts.
constexpr unsigned kRenderer = 0x1F01, kColourBit = 0x4000, kBlend = 0x0BE2, kSrcAlpha = 0x0302,
                   kOneMinusSrcAlpha = 0x0303, kTexture2D = 0x0DE1, kMinFilter = 0x2801, kMagFilter = 0x2800,
                   kLinear = 0x2601, kNearest = 0x2600, kWrapS = 0x2802, kWrapT = 0x2803, kClampToEdge = 0x812F,
                   kRgba = 0x1908, kUnsignedByte = 0x1401, kUnpackAlignment = 0x0CF5, kFragmentShader = 0x8B30,
                   kVertexShader = 0x8B31, kCompileStatus = 0x8B81, kLinkStatus = 0x8B82, kArrayBuffer = 0x8892,
                   kStreamDraw = 0x88E0, kFloat = 0x1406, kTriangleStrip = 0x0005, kFramebuffer = 0x8D40,
                   kColourAttachment0 = 0x8CE0, kFramebufferComplete = 0x8CD5;

// Needs a current context, since on some platforms the address found belongs to it. The pointer
// type comes from the member passed in, so member and name must be paired with care.
template <typename F>
bool Load(F& to, const char* name) {
    to = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return to != nullptr;
}

// Stops at the first call not found and leaves those after it null, as the struct starts out
// zeroed. A call added to GlCalls has to be added here too, or it stays null.
bool LoadAll(GlCalls& g) {
    return Load(g.GetString, "glGetString") && Load(g.Viewport, "glViewport") && Load(g.ClearColor, "glClearColor") &&
           Load(g.Clear, "glClear") && Load(g.Enable, "glEnable") && Load(g.Disable, "glDisable") &&
           Load(g.BlendFunc, "glBlendFunc") && Load(g.GenTextures, "glGenTextures") &&
           Load(g.DeleteTextures, "glDeleteTextures") && Load(g.BindTexture, "glBindTexture") &&
           Load(g.TexParameteri, "glTexParameteri") && Load(g.TexImage2D, "glTexImage2D") &&
           Load(g.TexSubImage2D, "glTexSubImage2D") && Load(g.PixelStorei, "glPixelStorei") &&
           Load(g.CreateShader, "glCreateShader") && Load(g.ShaderSource, "glShaderSource") &&
           Load(g.CompileShader, "glCompileShader") && Load(g.GetShaderiv, "glGetShaderiv") &&
           Load(g.GetShaderInfoLog, "glGetShaderInfoLog") && Load(g.DeleteShader, "glDeleteShader") &&
           Load(g.CreateProgram, "glCreateProgram") && Load(g.AttachShader, "glAttachShader") &&
           Load(g.BindAttribLocation, "glBindAttribLocation") && Load(g.LinkProgram, "glLinkProgram") &&
           Load(g.GetProgramiv, "glGetProgramiv") && Load(g.DeleteProgram, "glDeleteProgram") &&
           Load(g.UseProgram, "glUseProgram") && Load(g.GetUniformLocation, "glGetUniformLocation") &&
           Load(g.Uniform1i, "glUniform1i") && Load(g.Uniform1f, "glUniform1f") && Load(g.Uniform4f, "glUniform4f") &&
           Load(g.GenBuffers, "glGenBuffers") && Load(g.DeleteBuffers, "glDeleteBuffers") &&
           Load(g.BindBuffer, "glBindBuffer") && Load(g.BufferData, "glBufferData") &&
           Load(g.VertexAttribPointer, "glVertexAttribPointer") &&
           Load(g.EnableVertexAttribArray, "glEnableVertexAttribArray") && Load(g.DrawArrays, "glDrawArrays") &&
           Load(g.GenFramebuffers, "glGenFramebuffers") && Load(g.DeleteFramebuffers, "glDeleteFramebuffers") &&
           Load(g.BindFramebuffer, "glBindFramebuffer") && Load(g.FramebufferTexture2D, "glFramebufferTexture2D") &&
           Load(g.CheckFramebufferStatus, "glCheckFramebufferStatus");
}

// Shared by all three programs: the position is already in clip space, and the corner runs from 0
// to 1 across the quad to become the texture coordinate.
constexpr const char* kVertex = R"(
attribute vec2 position;
attribute vec2 corner;
varying vec2 uv;
void main() {
    uv = corner;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// Sharp: square blocks, blended only in the one screen pixel where two
// meet. CRT: the columns' light (kBeams, in a texture of 320 columns and
// the target's rows) drawn across the same way, with the grille's stripes
// by screen column.
constexpr const char* kLook = R"(
uniform sampler2D picture;
uniform vec4 target;  // its width and height in screen pixels, and the picture's
uniform float crt;
varying vec2 uv;
void main() {
    vec2 scale = target.xy / target.zw;
    vec2 texel = uv * target.zw;
    vec2 s = fract(texel) - 0.5;
    vec2 range = 0.5 - 0.5 / scale;
    vec2 sharp = floor(texel) + 0.5 + (s - clamp(s, -range, range)) * scale;
    if (crt < 0.5) {
        gl_FragColor = vec4(texture2D(picture, sharp / target.zw).rgb, 1.0);
        return;
    }
    vec3 light = texture2D(picture, vec2(sharp.x / target.z, uv.y)).rgb;
    float stripe = mod(floor(gl_FragCoord.x), 3.0);
    vec3 grille = vec3(stripe < 0.5 ? 1.0 : 0.7, stripe > 0.5 && stripe < 1.5 ? 1.0 : 0.7, stripe > 1.5 ? 1.0 : 0.7);
    gl_FragColor = vec4(light * grille, 1.0);
}
)";

// The CRT look's beams, once a column of the game and a screen row rather
// than once a screen pixel: each line a beam (wider where brighter) that
// also reaches a little into the lines beside it, and a slight glow from
// them; the figures are the CPU's (crt_scale.cpp). Row 0 is the top.
constexpr const char* kBeams = R"(
uniform sampler2D picture;
uniform float rows;
varying vec2 uv;
vec3 at(float x, float line) { return texture2D(picture, vec2(x, line / 200.0)).rgb; }
vec3 beam(vec3 c, float d) {
    vec3 r = d / (0.16 + 0.16 * c);
    return c * exp(-0.5 * r * r);
}
void main() {
    float x = (floor(gl_FragCoord.x) + 0.5) / 320.0;
    float y = gl_FragCoord.y / rows * 200.0;
    float line = floor(y);
    float d = y - line - 0.5;
    vec3 c = at(x, line + 0.5), above = at(x, line - 0.5), below = at(x, line + 1.5);
    vec3 light = beam(c, d) + beam(above, d + 1.0) + beam(below, d - 1.0);
    vec3 wide = 0.5 * c + 0.25 * (above + below);
    gl_FragColor = vec4(clamp(light * 1.45 + 0.12 * wide * wide, 0.0, 1.0), 1.0);
}
)";

// For the overlay: the tint multiplies the texture, so white leaves an image as it is, and any
// other tint over the blank white texture gives a flat colour.
constexpr const char* kPlain = R"(
uniform sampler2D picture;
uniform vec4 tint;
varying vec2 uv;
void main() { gl_FragColor = texture2D(picture, uv) * tint; }
)";

// Returns the shader's name, or 0 with the reason in why and nothing left to delete.
unsigned Shader(const GlCalls& gl, unsigned kind, const char* prefix, const char* body, std::string& why) {
    const unsigned shader = gl.CreateShader(kind);
    // The prefix comes first because #version must precede all other code; passing it as a string
    // of its own lets one body serve both GL dialects.
    const char* parts[] = {prefix, body};
    gl.ShaderSource(shader, 2, parts, nullptr);
    gl.CompileShader(shader);
    int ok = 0;
    gl.GetShaderiv(shader, kCompileStatus, &ok);
    if (ok) return shader;
    char log[512] = {};
    gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    why = std::string("a shader does not build: ") + log;
    gl.DeleteShader(shader);
    return 0;
}

unsigned Program(const GlCalls& gl, const char* prefix, const char* fragment, std::string& why) {
    const unsigned v = Shader(gl, kVertexShader, prefix, kVertex, why);
    // A failed vertex shader skips the fragment one, so why keeps the first error.
    const unsigned f = v ? Shader(gl, kFragmentShader, prefix, fragment, why) : 0;
    if (!f) {
        if (v) gl.DeleteShader(v);
        return 0;
    }
    const unsigned program = gl.CreateProgram();
    gl.AttachShader(program, v);
    gl.AttachShader(program, f);
    // Locations take effect at linking, so they are bound before it. With 0 and 1 fixed in every
    // program, the vertex layout set once in Open fits them all.
    gl.BindAttribLocation(program, 0, "position");
    gl.BindAttribLocation(program, 1, "corner");
    gl.LinkProgram(program);
    // The program holds on to its attached shaders, so this just marks them to go when the program
    // does.
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    int ok = 0;
    gl.GetProgramiv(program, kLinkStatus, &ok);
    if (ok) return program;
    why = "a shader program does not link";
    gl.DeleteProgram(program);
    return 0;
}

// GL that is Mesa's CPU rasterizer, as under Xvfb.
bool OnTheCpu(const char* renderer) {
    // The name is searched for anywhere in the text, as drivers put further details around it.
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, soft)) return true;
    return false;
}

// Leaves the new texture bound, which callers count on when they give it its pixels next.
unsigned Texture(const GlCalls& gl, int filter) {
    unsigned t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(kTexture2D, t);
    // GL's default minifying filter wants mipmaps, and a texture without them would not sample
    // properly. ES 2 also asks for edge clamping where sizes are not powers of two, as 320 by 200
    // are not.
    gl.TexParameteri(kTexture2D, kMinFilter, filter);
    gl.TexParameteri(kTexture2D, kMagFilter, filter);
    gl.TexParameteri(kTexture2D, kWrapS, static_cast<int>(kClampToEdge));
    gl.TexParameteri(kTexture2D, kWrapT, static_cast<int>(kClampToEdge));
    return t;
}

// ARGB words as the RGBA bytes GL ES takes.
void ToRgba(const std::uint32_t* argb, std::size_t count, std::vector<std::uint8_t>& out) {
    // The buffer is reused from frame to frame, so a size it has held before needs no new memory.
    out.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = argb[i];
        // Shifting gives the same bytes on any byte order: 0xFF102030 becomes 10 20 30 FF.
        out[i * 4] = static_cast<std::uint8_t>(p >> 16);
        out[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<std::uint8_t>(p);
        out[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
}

}  // namespace

// Constructor and destructor are defined here because the owned GlCalls is a complete type only in
// this file.
GlPicture::GlPicture() = default;
GlPicture::~GlPicture() {
    Close();
}

// On false, why says what stopped it and the context is gone again, so the caller can turn to
// another way of drawing. Creating the context also makes it current, which the loading and set-up
// below need.
bool GlPicture::Open(SDL_Window* window, bool vsync, std::string& why) {
    window_ = window;
    context_ = SDL_GL_CreateContext(window);
    if (!context_) {
        // Where there is no desktop GL, OpenGL ES 2.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        context_ = SDL_GL_CreateContext(window);
    }
    if (!context_) {
        why = std::string("no GL context: ") + SDL_GetError();
        return false;
    }
    gl_ = std::make_unique<GlCalls>();
    if (!LoadAll(*gl_)) {
        why = "GL lacks a call the look needs";
        Close();
        return false;
    }
    const auto* renderer = reinterpret_cast<const char*>(gl_->GetString(kRenderer));
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // A CPU rasterizer is turned down unless a render driver was asked for by name through SDL's
    // hint; an empty hint counts as not asking. A missing renderer name is refused either way.
    if (!renderer || (OnTheCpu(renderer) && (asked == nullptr || *asked == '\0'))) {
        why = std::string("GL draws on the CPU here (") + (renderer ? renderer : "no renderer") + ")";
        Close();
        return false;
    }
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    // ES fragment shaders have no default precision for floats, so its prefix declares one, the
    // high one where the hardware offers it. Desktop GLSL 1.20 needs just its version line.
    const char* prefix = profile == SDL_GL_CONTEXT_PROFILE_ES ? "#version 100\n"
                                                                "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                                                "precision highp float;\n"
                                                                "#else\n"
                                                                "precision mediump float;\n"
                                                                "#endif\n"
                                                              : "#version 120\n";
    // Each program is built only if the one before it was, so a non-zero plain_ means that all
    // three exist.
    look_ = Program(*gl_, prefix, kLook, why);
    beams_ = look_ ? Program(*gl_, prefix, kBeams, why) : 0;
    plain_ = beams_ ? Program(*gl_, prefix, kPlain, why) : 0;
    if (!plain_) {
        Close();
        return false;
    }
    lookTarget_ = gl_->GetUniformLocation(look_, "target");
    lookCrt_ = gl_->GetUniformLocation(look_, "crt");
    plainTint_ = gl_->GetUniformLocation(plain_, "tint");
    beamsRows_ = gl_->GetUniformLocation(beams_, "rows");
    for (unsigned program : {look_, beams_, plain_}) {
        // A uniform is set on the program in use. The samplers stay on texture unit 0, the unit
        // active by default, so a plain BindTexture chooses what each program reads.
        gl_->UseProgram(program);
        gl_->Uniform1i(gl_->GetUniformLocation(program, "picture"), 0);
    }
    gl_->PixelStorei(kUnpackAlignment, 4);
    // Linear, because the look shader gets its blended pixel between two blocks by sampling
    // between texels. Only the storage is made here; Render fills it each frame.
    picture_ = Texture(*gl_, static_cast<int>(kLinear));
    gl_->TexImage2D(kTexture2D, 0, static_cast<int>(kRgba), 320, 200, 0, kRgba, kUnsignedByte, nullptr);
    // One white texel, so that the plain program can fill an area with its tint alone.
    blank_ = Texture(*gl_, static_cast<int>(kNearest));
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gl_->TexImage2D(kTexture2D, 0, static_cast<int>(kRgba), 1, 1, 0, kRgba, kUnsignedByte, white);
    gl_->GenBuffers(1, &buffer_);
    // The attribute pointers remember the buffer bound when they are set, so the binding comes
    // first. It stays bound, and Quad uploads into it.
    gl_->BindBuffer(kArrayBuffer, buffer_);
    // A vertex is four floats, 16 bytes: the position at byte 0 and the texture corner at byte 8.
    gl_->VertexAttribPointer(0, 2, kFloat, 0, 4 * sizeof(float), nullptr);
    gl_->VertexAttribPointer(1, 2, kFloat, 0, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    gl_->EnableVertexAttribArray(0);
    gl_->EnableVertexAttribArray(1);
    gl_->BlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
    // Without vsync the game's own pacing presents; a driver that cannot
    // wait keeps presenting at once, which is what no vsync is anyway.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return true;
}

// Works after an Open that failed at any point: names still 0 are skipped, and if loading stopped
// before glDeleteTextures there is no object to delete yet.
void GlPicture::Close() {
    if (context_ && gl_ && gl_->DeleteTextures) {
        for (Text& t : texts_)
            if (t.texture) gl_->DeleteTextures(1, &t.texture);
        for (unsigned t : {picture_, blank_, light_})
            if (t) gl_->DeleteTextures(1, &t);
        if (buffer_) gl_->DeleteBuffers(1, &buffer_);
        if (frame_) gl_->DeleteFramebuffers(1, &frame_);
        for (unsigned p : {look_, beams_, plain_})
            if (p) gl_->DeleteProgram(p);
    }
    texts_ = {};
    // Zeroed names and lightRows_ make a second Close do nothing, and a later Open and Beams build
    // everything anew.
    picture_ = blank_ = light_ = buffer_ = frame_ = look_ = beams_ = plain_ = 0;
    lightRows_ = 0;
    // The context goes after the objects that live in it, and the loaded calls after their last
    // use.
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    gl_.reset();
}

// Takes the rectangle in pixels from the top left of an area of width by height, which must be the
// viewport's size. The program and the texture are the caller's to set.
void GlPicture::Quad(int width, int height, const SDL_Rect& to) {
    // Pixels become clip space from -1 to 1, with y turned to point up: in an area of 640 by 400,
    // x 160 gives -0.5 and y 100 gives 0.5.
    const auto across = [width](int x) { return static_cast<float>(2.0 * x / width - 1); };
    const auto down = [height](int y) { return static_cast<float>(1 - 2.0 * y / height); };
    const float x0 = across(to.x), x1 = across(to.x + to.w), y0 = down(to.y), y1 = down(to.y + to.h);
    // Top left, top right, bottom left, bottom right, the order a strip of two triangles needs.
    // Texture row 0 goes to the top, where the uploaded pictures have their first line.
    const float corners[] = {x0, y0, 0, 0, x1, y0, 1, 0, x0, y1, 0, 1, x1, y1, 1, 1};
    gl_->BufferData(kArrayBuffer, sizeof corners, corners, kStreamDraw);
    gl_->DrawArrays(kTriangleStrip, 0, 4);
}

bool GlPicture::DrawImage(Text& text, const std::string& key, const TextImage& image, int width, int height,
                          const SDL_Rect& to) {
    // The key stands for what the image shows, so pixels are uploaded only when it changes; an
    // overlay that stays up costs one quad a frame. The texture object itself is kept and given a
    // new size as needed.
    if (!text.texture || text.key != key) {
        if (!text.texture) text.texture = Texture(*gl_, static_cast<int>(kNearest));
        gl_->BindTexture(kTexture2D, text.texture);
        ToRgba(image.pixels.data(), image.pixels.size(), rgba_);
        gl_->TexImage2D(kTexture2D, 0, static_cast<int>(kRgba), image.width, image.height, 0, kRgba, kUnsignedByte,
                        rgba_.data());
        text.key = key;
    }
    gl_->BindTexture(kTexture2D, text.texture);
    Quad(width, height, to);
    return true;
}

// Draws the picture's beams into light_, 320 columns by the target's rows. False means that the
// driver cannot draw into such a texture; the window is then the framebuffer again, but picture_
// may no longer be bound until the caller's next frame binds it.
bool GlPicture::Beams(int rows) {
    // The texture is rebuilt only when the target's height changes.
    if (rows != lightRows_) {
        if (!frame_) gl_->GenFramebuffers(1, &frame_);
        if (!light_) light_ = Texture(*gl_, static_cast<int>(kLinear));
        gl_->BindTexture(kTexture2D, light_);
        gl_->TexImage2D(kTexture2D, 0, static_cast<int>(kRgba), 320, rows, 0, kRgba, kUnsignedByte, nullptr);
        gl_->BindFramebuffer(kFramebuffer, frame_);
        gl_->FramebufferTexture2D(kFramebuffer, kColourAttachment0, kTexture2D, light_, 0);
        const bool complete = gl_->CheckFramebufferStatus(kFramebuffer) == kFramebufferComplete;
        gl_->BindFramebuffer(kFramebuffer, 0);
        if (!complete) return false;
        // Noted only after the check, so a size that failed is tried again at the next CRT frame
        // rather than taken for ready.
        lightRows_ = rows;
    }
    gl_->BindFramebuffer(kFramebuffer, frame_);
    // This replaces the window's viewport, and Render sets its own once the beams are done.
    gl_->Viewport(0, 0, 320, rows);
    gl_->UseProgram(beams_);
    gl_->Uniform1f(beamsRows_, static_cast<float>(rows));
    gl_->BindTexture(kTexture2D, picture_);
    // The quad covers the whole texture. The shader works from gl_FragCoord, whose row 0 reads the
    // picture's first line, so light_ is stored top line first like picture_ and the look shader
    // can use the same coordinates for both.
    Quad(320, rows, {0, 0, 320, rows});
    gl_->BindFramebuffer(kFramebuffer, 0);
    return true;
}

// The picture must hold 320 * 200 ARGB words. Width and height are the whole drawing area, and
// target is the part of it the picture fills. Returns false when the context cannot be made
// current, before anything is drawn.
bool GlPicture::Render(const std::uint32_t* picture, int width, int height, const SDL_Rect& target, bool crt,
                       const Overlay& overlay) {
    if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0) return false;
    // The overlay of an earlier frame leaves blending on.
    gl_->Disable(kBlend);
    ToRgba(picture, 320 * 200, rgba_);
    gl_->BindTexture(kTexture2D, picture_);
    gl_->TexSubImage2D(kTexture2D, 0, 0, 0, 320, 200, kRgba, kUnsignedByte, rgba_.data());
    // A driver that cannot draw into the texture of beams still shows the
    // picture, sharp.
    if (crt && !Beams(target.h)) crt = false;
    // Beams leaves picture_ bound as its source; the look shader has to read the finished beams
    // instead.
    if (crt) gl_->BindTexture(kTexture2D, light_);
    gl_->Viewport(0, 0, width, height);
    gl_->ClearColor(0, 0, 0, 1);
    // Clears the bars around the target too, which the quad does not cover.
    gl_->Clear(kColourBit);
    gl_->UseProgram(look_);
    // For a target of 1280 by 800 the shader finds a scale of 4 and a range of 0.375: within that
    // distance of a texel's centre it samples the centre itself, and blends only in the last
    // eighth at each side.
    gl_->Uniform4f(lookTarget_, static_cast<float>(target.w), static_cast<float>(target.h), 320, 200);
    gl_->Uniform1f(lookCrt_, crt ? 1.0f : 0.0f);
    Quad(width, height, target);
    if (overlay.Empty()) return true;

    gl_->Enable(kBlend);
    gl_->UseProgram(plain_);
    if (!overlay.board.empty()) {
        // The board dims the picture behind it: black, with the top byte of kDim as its opacity
        // from 0 to 1.
        gl_->Uniform4f(plainTint_, 0, 0, 0, static_cast<float>(overlay_detail::kDim >> 24) / 255.0f);
        gl_->BindTexture(kTexture2D, blank_);
        Quad(width, height, target);
    }
    gl_->Uniform4f(plainTint_, 1, 1, 1, 1);
    // Part 0 is the board, 1 the mark and 2 the note, each with its own slot in texts_; a later
    // part is drawn over an earlier one.
    for (int part = 0; part < 3; ++part) {
        std::string key = part == 1 ? overlay.mark : part == 2 ? overlay.note : std::string();
        if (part == 0 && !overlay.board.empty()) {
            // The marked line is part of the key, so moving the mark redraws the board though its
            // text is the same: lines a and b with 1 marked give "1", "a" and "b" joined by line
            // breaks.
            key = std::to_string(overlay.marked);
            for (const std::string& line : overlay.board) key += "\n" + line;
        }
        if (key.empty()) continue;
        Text& text = texts_[static_cast<std::size_t>(part)];
        // An unchanged key reuses the image kept from before instead of setting the text again.
        const TextImage image = text.key == key ? text.image
                                : part == 0     ? RenderLines(overlay.board, overlay.marked)
                                                : RenderText(key);
        // The key is left as it was until DrawImage, which compares it to decide on the upload and
        // then updates it.
        text.image = image;
        // Places are worked out within the target, so its corner is added when drawing; the
        // overlay thus follows the picture rather than the window's edges.
        const OverlayPlace at = part == 0   ? BoardPlace(image, target.w, target.h)
                                : part == 1 ? MarkPlace(image, target.w, target.h)
                                            : NotePlace(image, target.w, target.h);
        DrawImage(text, key, image, width, height,
                  {target.x + at.x, target.y + at.y, image.width * at.scale, image.height * at.scale});
    }
    return true;
}

// Kept apart from Render so that the caller chooses when the finished frame is shown; with vsync
// on, the wait for the display belongs to this swap.
void GlPicture::Present() {
    if (context_) SDL_GL_SwapWindow(window_);
}

}  // namespace host
