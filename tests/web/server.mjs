// A static server for build/web, and for the test's own files under /test/.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.txt': 'text/plain',
                '.png': 'image/png', '.webmanifest': 'application/manifest+json' };

export function serve(root, port, extra = {}) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (url in extra) {
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(url)] || 'text/plain' });
      return res.end(extra[url]);
    }
    const file = path.join(root, path.normalize(url === '/' ? '/index.html' : url));
    if (!file.startsWith(root)) { res.writeHead(403); return res.end(); }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); return res.end(); }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  // A port that is taken is an error at once, not a wait without end.
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}
