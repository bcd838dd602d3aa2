// Writes extraction/tests/data/encoding/vectors.txt: golden decoding vectors made with the
// reference decoders of npm text-encoding 0.7.0 (as reference.js loads them). Run through
// generate.sh. The line formats are described in the file's header.
'use strict';
const fs = require('fs');
const path = require('path');
const {encodings, decode} = require('./reference.js');

const fromHex = (text) => (text === '' ? [] : text.match(/../g).map((h) => parseInt(h, 16)));
const toHex = (bytes) => bytes.map((b) => b.toString(16).padStart(2, '0')).join('');

function utf8(codePoints) {
  const bytes = [];
  for (const cp of codePoints) {
    if (cp < 0x80) bytes.push(cp);
    else if (cp < 0x800) bytes.push(0xC0 | (cp >> 6), 0x80 | (cp & 0x3F));
    else if (cp < 0x10000) bytes.push(0xE0 | (cp >> 12), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F));
    else bytes.push(0xF0 | (cp >> 18), 0x80 | ((cp >> 12) & 0x3F), 0x80 | ((cp >> 6) & 0x3F), 0x80 | (cp & 0x3F));
  }
  return bytes;
}

// FNV-1a, 32 bits.
function fnv(bytes) {
  let h = 0x811c9dc5;
  for (const b of bytes) h = Math.imul(h ^ b, 16777619) >>> 0;
  return h.toString(16).padStart(8, '0');
}
const offsetBytes = (offsets) => offsets.flatMap((o) => [o & 0xFF, (o >>> 8) & 0xFF, (o >>> 16) & 0xFF, (o >>> 24) & 0xFF]);

// xorshift32; the test reimplements it to rebuild the same inputs.
function generator(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x;
  };
}

// The input of a generated line, from its specification (see the file header).
function build(spec) {
  const parts = spec.split(':');
  const bytes = [];
  if (parts[0] === 'rows') {
    const prefix = fromHex(parts[1]), suffix = fromHex(parts[2]);
    for (let t = 0; t < 256; ++t) bytes.push(...prefix, t, ...suffix);
  } else if (parts[0] === 'gb4') {
    const b1 = parseInt(parts[1], 16);
    for (let b2 = 0x30; b2 <= 0x39; ++b2)
      for (let b3 = 0x81; b3 <= 0xFE; ++b3)
        for (let b4 = 0x30; b4 <= 0x39; ++b4) bytes.push(b1, b2, b3, b4);
  } else if (parts[0] === 'mix') {
    const next = generator(Number(parts[1]));
    const count = Number(parts[2]);
    const tokens = parts[3].split(',');
    for (let i = 0; i < count; ++i) {
      const token = tokens[next() % tokens.length];
      if (token === '??') bytes.push(next() >>> 24);
      else if (token === '?h') bytes.push(0x80 | (next() >>> 25));
      else bytes.push(...fromHex(token));
    }
  } else {
    throw new Error('unknown generator ' + spec);
  }
  return bytes;
}

const lines = [
  '# Golden decoding vectors, made by zembra/encoding/generate/make_vectors.js with the reference',
  '# decoders of npm text-encoding 0.7.0 (with the changes listed in generate/reference.js). Do not',
  '# edit: run zembra/encoding/generate/generate.sh. Decoding is raw: no byte-order-mark handling.',
  '#',
  '# x ENCODING INPUT OUTPUT ERRORS',
  '#   INPUT and OUTPUT (UTF-8) in hexadecimal, "-" when empty; ERRORS the input offset just after',
  '#   the bytes consumed when each error was reported, comma-separated, "-" for none.',
  '# d ENCODING SPEC INPUT_LENGTH OUTPUT_LENGTH OUTPUT_FNV ERROR_COUNT ERRORS_FNV',
  '#   A generated input: SPEC is rows:PREFIX:SUFFIX (PREFIX t SUFFIX for every byte t),',
  '#   gb4:B1 (B1 b2 b3 b4 for b2 in 30..39, b3 in 81..FE, b4 in 30..39) or',
  '#   mix:SEED:COUNT:TOKENS (COUNT tokens picked by xorshift32 from SEED: x ^= x << 13,',
  '#   x ^= x >> 17, x ^= x << 5, pick = x mod the token count; "??" is a random byte x >> 24 of',
  '#   the next number, "?h" a random high byte 0x80 | x >> 25). FNV is 32-bit FNV-1a of the',
  '#   output, and of the error offsets as 4-byte little-endian numbers.',
];

function explicit(name, input) {
  const {codePoints, errors} = decode(name, input);
  lines.push(['x', name, toHex(input) || '-', toHex(utf8(codePoints)) || '-', errors.join(',') || '-'].join(' '));
}
function generated(name, spec) {
  const input = build(spec);
  const {codePoints, errors} = decode(name, input);
  const output = utf8(codePoints);
  lines.push(['d', name, spec, input.length, output.length, fnv(output), errors.length, fnv(offsetBytes(errors))].join(' '));
}
const range = (from, to) => Array.from({length: to - from + 1}, (_, i) => from + i);
const hex2 = (b) => b.toString(16).padStart(2, '0');

// Edge sequences per encoding, in hexadecimal; every encoding also gets the common ones.
const common = ['', '41', '00', '7f', '80', 'ff', 'efbbbf41', 'fffe4100', 'feff0041', '0d0a09'];
const edges = {
  'UTF-8': ['c3a9', 'e282ac', 'f09f9880', 'c080', 'c1bf', 'e08080', 'e09fbf', 'e0a080', 'eda080', 'ed9fbf',
    'edbfbf', 'ee8080', 'f0808080', 'f08fbfbf', 'f0908080', 'f48fbfbf', 'f4908080', 'f5', 'f8', 'fe', 'c3',
    'e282', 'f09f98', 'c341', 'e28241', 'f09f9841', 'e2c3a9', 'f09fc3a9', '80bf', 'c3a9c3', 'efbfbd',
    'efbfbe', 'f09f9880f09f98'],
  'UTF-16LE': ['4100', '41', '3dd800de', '00d8', '00dc', '00d84100', '00d800d800dc', '00dc00d8', 'ffdb', 'fffe',
    'feff', '00d841', 'e9000000'],
  'UTF-16BE': ['0041', '41', 'd83dde00', 'd800', 'dc00', 'd8000041', 'd800d800dc00', 'dc00d800', 'dbff', 'feff',
    'fffe', 'd80041', '00e90000'],
  'gb18030': ['8130', '813081', '81308130', '8431a439', '8431a530', '90308130', 'e3329a35', 'e3329a36',
    '8135f437', 'a8bf', 'a1a1', '8140', 'fefe', '817f', '81ff', '81', '8130ff', '81308141', '813041', '8130813a',
    'fe39fe39', '8430', '84318130', 'a2e3', 'a6d9', 'fe51', 'fe52'],
  'Big5': ['8862', '8864', '88a3', '88a5', '8740', '8840', 'a140', 'a3e1', 'c6a1', 'c87e', 'f9fe', 'fefe', '81',
    '8141', 'a17f', 'a1ff', 'a141', 'a120', '81a0'],
  'EUC-JP': ['8ea1', '8edf', '8ee0', '8e80', '8e41', '8e', '8f', '8fa2af', '8fa1', '8fa141', '8fa1a1', '8ffe',
    'a4a2', 'a1a1', 'a141', 'a1ff', 'a1', 'fefe', 'ada1', 'f9a1', '8e8e', '8fa2'],
  'ISO-2022-JP': ['1b284a5c7e41', '1b2849215f60', '1b24422422', '1b24402422', '1b244224', '1b2442241b2842',
    '1b24420a', '1b28421b2842', '1b2842411b2842', '1b2858', '1b24422422' + '1b2858' + '2422', '0e', '0f', '1b',
    '1b24', '1b28', '1b2441', '1b24422121', '1b2442' + '7f', '1b2849' + '7f', '1b284a' + '0e', '1b2442241b',
    '1b2849' + '1b2442' + '2422' + '1b2842' + '41', '1b2442' + '2422' + '1b24', '1b24421b2842'],
  'Shift_JIS': ['82a0', 'a1', 'df', 'a0', '80', 'fd', 'fe', '817f', '8140', 'f040', 'f9fc', 'eaa4', 'ed40',
    'fa40', '81', '8120', '81ff', '5c7e', 'e040', 'fc4b', '85a0'],
  'EUC-KR': ['b0a1', '8141', 'c941', 'c9a1', 'fefe', 'a1a1', 'c8fe', '81', 'a1ff', 'a120', '8120', 'a2e6',
    'a2e7'],
};
edges['GBK'] = edges['gb18030'];
const multiByteRows = {
  'GBK': range(0x81, 0xFE).map((l) => 'rows:' + hex2(l) + ':0a'),
  'gb18030': range(0x81, 0xFE).map((l) => 'rows:' + hex2(l) + ':0a')
    .concat(range(0x81, 0xFE).map((l) => 'gb4:' + hex2(l))),
  'Big5': range(0x81, 0xFE).map((l) => 'rows:' + hex2(l) + ':0a'),
  'EUC-JP': [0x8E].concat(range(0xA1, 0xFE)).map((l) => 'rows:' + hex2(l) + ':0a')
    .concat(range(0xA1, 0xFE).map((l) => 'rows:8f' + hex2(l) + ':0a')),
  'Shift_JIS': range(0x81, 0x9F).concat(range(0xE0, 0xFC)).map((l) => 'rows:' + hex2(l) + ':0a'),
  'EUC-KR': range(0x81, 0xFE).map((l) => 'rows:' + hex2(l) + ':0a'),
  'ISO-2022-JP': ['rows:1b2442:21' , 'rows:1b2442:0a', 'rows:1b2849:0a', 'rows:1b284a:0a', 'rows:1b:0a', 'rows:1b24:0a',
    'rows:1b28:0a', 'rows::0a']
    .concat(range(0x21, 0x7E).map((l) => 'rows:1b2442' + hex2(l) + ':1b28420a')),
  'UTF-8': ['rows::0a', 'rows:c2:0a', 'rows:e0:0a', 'rows:ed:0a', 'rows:f0:0a', 'rows:f4:0a', 'rows:e0a0:0a',
    'rows:f090:0a', 'rows:f09080:0a'],
  'UTF-16LE': ['rows:00:', 'rows::d8', 'rows:00d8:dc', 'rows:3dd800:'],
  'UTF-16BE': ['rows::00', 'rows:d8:', 'rows:d800dc:', 'rows:d83d:00'],
};
const tokens = {
  'UTF-8': '??,?h,41,c3a9,e282ac,f09f9880,c3,e282,f09f98,eda080,c080,f4908080,80,bf',
  'UTF-16LE': '??,4100,e900,3dd8,00de,00d8,00dc,3dd800de,ffff',
  'UTF-16BE': '??,0041,00e9,d83d,de00,d800,dc00,d83dde00,ffff',
  'gb18030': '??,?h,41,80,ff,8130,813081,81308130,8431a439,b0a1,a8bf,e3329a35,e3329a36,9030,fe,7f',
  'Big5': '??,?h,41,8862,8864,88a3,88a5,8740,a140,a1,fefe,80,ff,7f',
  'EUC-JP': '??,?h,41,8ea1,8ee0,8f,8fa2af,a4a2,a1,fe,80,ff,0a',
  'ISO-2022-JP': '??,1b2442,1b2440,1b2842,1b284a,1b2849,1b,1b24,1b28,2422,21,7e,5c,0a,0e,0f,80',
  'Shift_JIS': '??,?h,41,82a0,a1,80,a0,f040,f9fc,81,817f,5c,fd',
  'EUC-KR': '??,?h,41,b0a1,8141,c941,c9,80,ff,a1ff',
};
tokens['GBK'] = tokens['gb18030'];

for (const {name, heading} of encodings) {
  for (const input of common.concat(edges[name] || [])) explicit(name, fromHex(input));
  if (heading === 'Legacy single-byte encodings' || name === 'x-user-defined') explicit(name, range(0, 255));
  const next = generator(0x5EED0000 + encodings.findIndex((e) => e.name === name));
  for (let k = 0; k < 3; ++k) explicit(name, Array.from({length: 24}, () => next() >>> 24));
  for (const spec of multiByteRows[name] || []) generated(name, spec);
  generated(name, 'mix:1:4096:??');
  generated(name, 'mix:2:4096:??');
  if (tokens[name]) {
    generated(name, 'mix:3:2000:' + tokens[name]);
    generated(name, 'mix:4:2000:' + tokens[name]);
  }
}

const target = path.join(__dirname, '..', '..', '..', 'tests', 'data', 'encoding', 'vectors.txt');
fs.mkdirSync(path.dirname(target), {recursive: true});
fs.writeFileSync(target, lines.join('\n') + '\n');
console.log('vectors.txt: ' + lines.filter((l) => !l.startsWith('#')).length + ' vectors');
