// The page's pure scripts as the browser gets them: each is a plain script
// of the --pre-js that defines one object, read here without a browser.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'host', 'web');

// The object the script names, with the scripts it uses (named before it in the link) in scope.
export function load(file, name, uses = {}) {
  const text = fs.readFileSync(path.join(web, file), 'utf8');
  return new Function(...Object.keys(uses), `${text}\nreturn ${name};`)(...Object.values(uses));
}
