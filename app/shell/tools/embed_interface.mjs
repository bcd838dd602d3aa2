// Turns the built interface folder into a C++ source: every file compressed on its own with
// Brotli, a hash table of the keys built here (FNV-1a, linear probing), the SHA-256 policy hash
// of every script file and of each page's inline scripts.
//
// usage: node embed_interface.mjs <dist folder> <output .cpp>

import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error('usage: node embed_interface.mjs <dist folder> <output .cpp>');
  process.exit(2);
}

function walk(folder) {
  const files = [];
  for (const name of readdirSync(folder).sort()) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) files.push(...walk(path));
    else files.push(path);
  }
  return files;
}

const FNV_OFFSET = 0xcbf29ce484222325n;
const FNV_PRIME = 0x100000001b3n;
const MASK = 0xffffffffffffffffn;
function fnv1a(text) {
  let hash = FNV_OFFSET;
  for (const byte of Buffer.from(text, 'utf8')) {
    hash ^= BigInt(byte);
    hash = (hash * FNV_PRIME) & MASK;
  }
  return hash;
}

const policyHash = (bytes) => `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;

// Inline scripts of a page (a <script> element without a src attribute).
function inlineScriptHashes(html) {
  const hashes = [];
  const pattern = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  for (const match of html.matchAll(pattern)) {
    if (/\bsrc\s*=/i.test(match[1])) continue;
    hashes.push(policyHash(Buffer.from(match[2], 'utf8')));
  }
  return hashes;
}

// Octal escapes of fixed width never run into the next character.
function cString(bytes) {
  const lines = [];
  const perLine = 64;
  for (let i = 0; i < bytes.length; i += perLine) {
    let line = '';
    for (const byte of bytes.subarray(i, i + perLine)) line += `\\${byte.toString(8).padStart(3, '0')}`;
    lines.push(`    "${line}"`);
  }
  return lines.length ? lines.join('\n') : '    ""';
}

const escapeKey = (key) => key.replace(/\\/g, '\\\\').replace(/"/g, '\\"');

const entries = walk(distDir).map((path) => {
  const key = `/${relative(distDir, path).split(sep).join('/')}`;
  const bytes = readFileSync(path);
  const compressed = brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  return { key, bytes, compressed };
});

const scriptHashes = entries.filter((e) => e.key.endsWith('.js')).map((e) => policyHash(e.bytes));
const pages = entries
  .filter((e) => e.key.endsWith('.html'))
  .map((e) => ({ key: e.key, hashes: inlineScriptHashes(e.bytes.toString('utf8')) }));

let capacity = 16;
while (capacity < entries.length * 2) capacity *= 2;
const slots = new Array(capacity).fill(-1);
entries.forEach((entry, index) => {
  let slot = Number(fnv1a(entry.key) & BigInt(capacity - 1));
  while (slots[slot] !== -1) slot = (slot + 1) % capacity;
  slots[slot] = index;
});

const out = [];
out.push('// Generated from the built interface by app/shell/tools/embed_interface.mjs. Do not edit.');
out.push('#include "app/shell/interface/embedded_table.hpp"');
out.push('');
out.push('namespace varnel::shell::interface_files {');
out.push('namespace {');
entries.forEach((entry, index) => {
  out.push(`// ${entry.key}: ${entry.bytes.length} bytes, ${entry.compressed.length} compressed`);
  out.push(`constexpr char kData${index}[] =\n${cString(entry.compressed)};`);
});
out.push('const EmbeddedEntry kEntries[] = {');
entries.forEach((entry, index) => {
  out.push(`    {"${escapeKey(entry.key)}", {reinterpret_cast<const unsigned char*>(kData${index}), ${entry.compressed.length}}},`);
});
if (entries.length === 0) out.push('    {"", {}},');
out.push('};');
out.push(`const std::int32_t kSlots[] = {${slots.join(', ')}};`);
out.push('const std::string_view kScriptHashes[] = {');
for (const hash of scriptHashes) out.push(`    "${hash}",`);
if (scriptHashes.length === 0) out.push('    "",');
out.push('};');
pages.forEach((page, index) => {
  out.push(`const std::string_view kPage${index}Hashes[] = {${page.hashes.map((h) => `"${h}"`).join(', ') || '""'}};`);
});
out.push('const PageHashes kPages[] = {');
pages.forEach((page, index) => {
  out.push(`    {"${escapeKey(page.key)}", {kPage${index}Hashes, ${page.hashes.length}}},`);
});
if (pages.length === 0) out.push('    {"", {}},');
out.push('};');
out.push('}  // namespace');
out.push('');
out.push('const EmbeddedTable& interface_table() {');
out.push('  static const EmbeddedTable table{');
out.push(`      {kEntries, ${entries.length}},`);
out.push(`      {kSlots, ${capacity}},`);
out.push(`      {kScriptHashes, ${scriptHashes.length}},`);
out.push(`      {kPages, ${pages.length}},`);
out.push('  };');
out.push('  return table;');
out.push('}');
out.push('');
out.push('}  // namespace varnel::shell::interface_files');
out.push('');

mkdirSync(dirname(outFile), { recursive: true });
const text = out.join('\n');
let previous = null;
try {
  previous = readFileSync(outFile, 'utf8');
} catch {
  previous = null;
}
// An unchanged interface leaves the source untouched, so nothing is recompiled.
if (previous !== text) writeFileSync(outFile, text);
const total = entries.reduce((n, e) => n + e.bytes.length, 0);
const packed = entries.reduce((n, e) => n + e.compressed.length, 0);
console.log(`embedded ${entries.length} interface files: ${total} bytes, ${packed} compressed, ${scriptHashes.length} script hashes`);
