// A replay as a share link's DATA and back, against node's own deflate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { load } from './load.mjs';

const Link = load('link.js', 'SorukLink');

test('a replay packs into a link node inflates, and a link node deflated unpacks to the same bytes', async () => {
  const random = new Uint8Array(200000).map(() => Math.floor(Math.random() * 256));  // more than one 32 KiB chunk
  const script = new TextEncoder().encode('scores none\nuntil getch\ntap space\n'.repeat(500));
  for (const bytes of [new Uint8Array(0), script, random]) {
    const data = await Link.pack(bytes);
    assert.match(data, /^[A-Za-z0-9_-]*$/);
    assert.ok(zlib.inflateRawSync(Buffer.from(data, 'base64url')).equals(Buffer.from(bytes)));
    const theirs = zlib.deflateRawSync(Buffer.from(bytes)).toString('base64url');
    assert.ok(Buffer.from(await Link.unpack(theirs)).equals(Buffer.from(bytes)));
  }
});

test('a link that unpacks to more than a script may hold is refused; one at the limit is not', async () => {
  const at = zlib.deflateRawSync(Buffer.alloc(Link.SCRIPT_LIMIT)).toString('base64url');
  assert.equal((await Link.unpack(at)).length, Link.SCRIPT_LIMIT);
  const over = zlib.deflateRawSync(Buffer.alloc(Link.SCRIPT_LIMIT + 1)).toString('base64url');
  await assert.rejects(Link.unpack(over), /it holds more than 64 MiB/);
});

test('a link that holds no deflate stream is refused, not hung on', async () => {
  for (const data of ['AAAA', 'A', '_-_-', zlib.deflateRawSync(Buffer.from('cut short')).toString('base64url').slice(0, 4)])
    await assert.rejects(Link.unpack(data), Error, data);
});
