// The web build's last step, after the page is linked: writes the service worker with the list
// of the page's files, each with its size and SHA-256 hash, and a version made from their
// contents, then a compressed copy of each
// file that compresses (FILE.br and FILE.gz), for a web host to send instead when the browser
// takes it (nginx's brotli_static and gzip_static, or the like).
//
//   node finish.mjs SOURCE_DIR BUILD_DIR FILE...
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [sourceDir, buildDir, ...files] = process.argv.slice(2);
if (!sourceDir || !buildDir || !files.length) {
  console.error('usage: node finish.mjs SOURCE_DIR BUILD_DIR FILE...');
  process.exit(2);
}

const hash = crypto.createHash('sha256');
const list = {};
for (const f of files) {
  const data = fs.readFileSync(path.join(buildDir, f));
  hash.update(f + '\0');
  hash.update(data);
  list[f] = [data.length, crypto.createHash('sha256').update(data).digest('hex')];
}
const version = hash.digest('hex').slice(0, 16);
const worker = fs.readFileSync(path.join(sourceDir, 'web', 'sw.js'), 'utf8')
  .replace('/* files */ {}', JSON.stringify(list))
  .replace("/* version */ ''", JSON.stringify(version));
fs.writeFileSync(path.join(buildDir, 'sw.js'), worker);

// Already compressed files (PNG, MP3) are sent as they are.
for (const f of [...files, 'sw.js'].filter((f) => !/\.(png|mp3)$/.test(f))) {
  const data = fs.readFileSync(path.join(buildDir, f));
  const packed = {
    br: zlib.brotliCompressSync(data, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                  [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length } }),
    gz: zlib.gzipSync(data, { level: 9 }),
  };
  for (const [ext, bytes] of Object.entries(packed)) {
    const out = path.join(buildDir, `${f}.${ext}`);
    if (bytes.length < data.length) fs.writeFileSync(out, bytes);
    else fs.rmSync(out, { force: true });
  }
}
console.log(`finish.mjs: service worker ${version} for ${files.length} files; compressed copies written`);
