#!/usr/bin/env node
// Serves a folder of the browser build over HTTP with the headers that make the page
// cross-origin isolated (so the threaded build can use SharedArrayBuffer):
//   node scripts/serve-web.mjs [folder] [--host 127.0.0.1] [--port 8080] [--no-isolation] [--gzip]
// --port 0 picks a free port. --no-isolation leaves the isolation headers out, as a plain static
// host does: the page then loads the single-threaded build. --gzip sends files gzip-compressed
// (level 9, made once per file version and kept in memory) to browsers that accept it, as a static
// host set up for it does. Prints "serving <folder> at <url>" once it listens. No npm packages.
import { createServer } from 'node:http';
import { createReadStream, readFileSync, statSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { networkInterfaces } from 'node:os';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.zip': 'application/zip',
  '.json': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
  '.vox': 'application/octet-stream',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
};

function usage(message) {
  if (message) console.error(`serve-web: ${message}`);
  console.error('usage: node scripts/serve-web.mjs [folder] [--host ADDRESS] [--port N] [--no-isolation] [--gzip]');
  process.exit(2);
}

export function parseArgs(argv) {
  const options = { folder: 'build-web/dist', host: '127.0.0.1', port: 8080, isolation: true, gzip: false };
  let folderSeen = false;
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--host' || arg === '--port') {
      const value = argv[++i];
      if (value === undefined) usage(`${arg} needs a value`);
      if (arg === '--host') options.host = value;
      else {
        const port = Number(value);
        if (!Number.isInteger(port) || port < 0 || port > 65535) usage(`bad port '${value}'`);
        options.port = port;
      }
    } else if (arg === '--no-isolation') {
      options.isolation = false;
    } else if (arg === '--gzip') {
      options.gzip = true;
    } else if (arg === '--help' || arg === '-h') {
      usage();
    } else if (arg.startsWith('-')) {
      usage(`unknown option '${arg}'`);
    } else if (!folderSeen) {
      options.folder = arg;
      folderSeen = true;
    } else {
      usage(`unexpected argument '${arg}'`);
    }
  }
  return options;
}

// Resolves a request path inside root; null for anything that would leave it.
function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch {
    return null;
  }
  if (path.includes('\0')) return null;
  const full = normalize(join(root, path));
  if (full !== root && !full.startsWith(root + sep)) return null;
  try {
    const info = statSync(full);
    if (info.isDirectory()) {
      const index = join(full, 'index.html');
      return statSync(index).isFile() ? index : null;
    }
    return info.isFile() ? full : null;
  } catch {
    return null;
  }
}

// The gzip form of a file, made once per version of it (its size and time of change).
const compressed = new Map();
function gzipped(file) {
  const info = statSync(file);
  const version = `${info.size}:${info.mtimeMs}`;
  const kept = compressed.get(file);
  if (kept && kept.version === version) return kept.bytes;
  const bytes = gzipSync(readFileSync(file), { level: 9 });
  compressed.set(file, { version, bytes });
  return bytes;
}

export async function serve({ folder, host, port, isolation = true, gzip = false }) {
  const root = resolve(folder);
  try {
    if (!statSync(root).isDirectory()) throw new Error();
  } catch {
    throw new Error(`'${folder}' is not a folder`);
  }
  const server = createServer((request, response) => {
    const headers = isolation
      ? {
          'Cross-Origin-Opener-Policy': 'same-origin',
          'Cross-Origin-Embedder-Policy': 'require-corp',
          'Cross-Origin-Resource-Policy': 'same-origin',
          'Cache-Control': 'no-cache',
        }
      : { 'Cache-Control': 'no-cache' };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = fileFor(root, new URL(request.url, 'http://localhost').pathname);
    if (!file) {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const type = TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream';
    if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      const bytes = gzipped(file);
      response.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Encoding': 'gzip',
                                'Content-Length': bytes.length, Vary: 'Accept-Encoding' });
      response.end(request.method === 'HEAD' ? undefined : bytes);
      return;
    }
    response.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': statSync(file).size });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolvePromise(server));
  });
}

// The addresses a phone on the same network can open when serving on every interface.
function lanAddresses() {
  return Object.values(networkInterfaces())
    .flat()
    .filter((entry) => entry && entry.family === 'IPv4' && !entry.internal)
    .map((entry) => entry.address);
}

if (import.meta.url === `file://${process.argv[1]}` || process.argv[1]?.endsWith('serve-web.mjs')) {
  const options = parseArgs(process.argv.slice(2));
  serve(options)
    .then((server) => {
      const { port } = server.address();
      const shown = options.host === '0.0.0.0' ? '127.0.0.1' : options.host;
      console.log(`serving ${resolve(options.folder)} at http://${shown}:${port}/`);
      if (options.host === '0.0.0.0') {
        for (const address of lanAddresses()) console.log(`  on this network: http://${address}:${port}/`);
      }
      const stop = () => server.close(() => process.exit(0));
      process.on('SIGINT', stop);
      process.on('SIGTERM', stop);
    })
    .catch((error) => {
      console.error(`serve-web: ${error.message}`);
      process.exit(1);
    });
}
