// Times popular npm M3U parsers on one playlist file, through their public entry points only.
// Usage: node bench/m3u-npm.mjs <file> [repeats]   (run where the packages are installed)
// Prints one line per parser: name, best time in ms, items found; a parser that cannot be loaded
// or fails is reported as skipped.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const [file, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText || 3);
const text = readFileSync(file, 'utf8');
const require = createRequire(pathToFileURL(process.cwd() + '/'));

async function load(name) {
  try {
    return require(name);
  } catch {
    return import(pathToFileURL(require.resolve(name)).href);
  }
}

const parsers = [
  ['iptv-playlist-parser', async () => { const m = await load('iptv-playlist-parser'); const p = m.default || m; return (s) => p.parse(s).items.length; }],
  ['@iptv/playlist', async () => { const m = await load('@iptv/playlist'); const parse = m.parseM3U || (m.default && m.default.parseM3U); return (s) => parse(s).channels.length; }],
  ['m3u-parser-generator', async () => { const m = await load('m3u-parser-generator'); const P = m.M3uParser || (m.default && m.default.M3uParser); return (s) => P.parse(s).medias.length; }],
  ['m3u8-parser', async () => { const m = await load('m3u8-parser'); const P = m.Parser || (m.default && m.default.Parser); return (s) => { const p = new P(); p.push(s); p.end(); return p.manifest.segments.length; }; }],
];

for (const [name, make] of parsers) {
  try {
    const parse = await make();
    let best = Infinity, items = 0;
    for (let r = 0; r < repeats; r++) {
      const start = process.hrtime.bigint();
      items = parse(text);
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      best = Math.min(best, ms);
    }
    console.log(`${name} best_ms=${best.toFixed(1)} items=${items}`);
  } catch (error) {
    console.log(`${name} skipped (${String(error && error.message || error).split('\n')[0]})`);
  }
}
