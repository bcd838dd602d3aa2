// Loads the reference decoders of npm text-encoding 0.7.0 for the generators in this folder.
//
// The package is installed into a temporary folder by generate.sh (never into this tree); its
// path comes in TEXT_ENCODING_DIR. Its encoding.js is evaluated with a few changes, each applied
// exactly once (the load fails if the package text differs):
//
//  - hooks that expose the raw decoders and report each decoder error, so the generator can
//    record where errors happen (the package only substitutes U+FFFD);
//  - fixes where the package departs from the WHATWG Encoding Standard as it stands now, so the
//    golden vectors describe standard behaviour:
//      * ISO-2022-JP: an escape sequence sets the output state too (the package assigns the
//        decoder state twice, so after a bad escape it fell back to ASCII instead of the
//        current output state);
//      * EUC-KR: after a lead byte, an ASCII byte is given back whenever no code point results
//        (the package gave it back only when no pointer could be formed);
//      * EUC-JP: after a lead byte, only an ASCII byte is given back when no code point results
//        (the package gave back every byte outside 0xA1..0xFE);
//      * ISO-8859-8-I decodes with the index of ISO-8859-8 (the package looked for an index of
//        its own, which does not exist, and failed).
//  - the labels the Encoding Standard added after the package was published.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const dir = process.env.TEXT_ENCODING_DIR;
if (!dir) throw new Error('TEXT_ENCODING_DIR must name the installed text-encoding package folder');
const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
if (pkg.version !== '0.7.0') throw new Error('expected text-encoding 0.7.0, found ' + pkg.version);

function patch(text, from, to, what) {
  const at = text.indexOf(from);
  if (at < 0 || text.indexOf(from, at + 1) >= 0) throw new Error('cannot apply the change: ' + what);
  return text.slice(0, at) + to + text.slice(at + from.length);
}

let source = fs.readFileSync(path.join(dir, 'lib', 'encoding.js'), 'utf8');
source = patch(source,
  'function decoderError(fatal, opt_code_point) {',
  'function decoderError(fatal, opt_code_point) {\n    if (global.__errorHook) global.__errorHook();',
  'error hook');
source = patch(source,
  'iso2022jp_decoder_state = iso2022jp_decoder_state = state;',
  'iso2022jp_decoder_state = iso2022jp_decoder_output_state = state;',
  'ISO-2022-JP output state');
source = patch(source,
  '        if (pointer === null && isASCIIByte(bite))\n          stream.prepend(bite);',
  '        if (code_point === null && isASCIIByte(bite))\n          stream.prepend(bite);',
  'EUC-KR gives back ASCII bytes');
source = patch(source,
  '        if (!inRange(bite, 0xA1, 0xFE))\n          stream.prepend(bite);',
  '        if (code_point === null && isASCIIByte(bite))\n          stream.prepend(bite);',
  'EUC-JP gives back only ASCII bytes');
source = patch(source,
  '  if (!global[\'TextEncoder\'])',
  '  global.__reference = {decoders: decoders, Stream: Stream, finished: finished,\n' +
  '                        end_of_stream: end_of_stream, encodings: encodings};\n' +
  '  if (!global[\'TextEncoder\'])',
  'export of the raw decoders');

const sandbox = {};
vm.createContext(sandbox);
vm.runInContext(fs.readFileSync(path.join(dir, 'lib', 'encoding-indexes.js'), 'utf8'), sandbox);
const indexes = sandbox['encoding-indexes'];
if (indexes['iso-8859-8-i']) throw new Error('the package has an ISO-8859-8-I index now');
indexes['iso-8859-8-i'] = indexes['iso-8859-8'];
vm.runInContext(source, sandbox);
const ref = sandbox.__reference;

// Labels added to the Encoding Standard after the package's release.
const addedLabels = {
  'UTF-8': ['unicode11utf8', 'unicode20utf8', 'x-unicode20utf8'],
  'UTF-16BE': ['unicodefffe'],
  'UTF-16LE': ['csunicode', 'iso-10646-ucs-2', 'ucs-2', 'unicode', 'unicodefeff'],
  'replacement': ['replacement'],
};
const encodings = [];
for (const category of ref.encodings) {
  for (const encoding of category.encodings) {
    const labels = encoding.labels.concat(addedLabels[encoding.name] || []);
    for (const label of addedLabels[encoding.name] || [])
      if (encoding.labels.includes(label)) throw new Error('label already there: ' + label);
    encodings.push({name: encoding.name, heading: category.heading, labels: labels.sort()});
  }
}

// Decodes `bytes` (an array of numbers) with the named encoding's raw decoder (no byte-order
// mark handling), the way the package's TextDecoder drives it. Returns the code points and, for
// every U+FFFD that stands for an error, the input offset just after the bytes the decoder had
// consumed when it reported the error.
function decode(name, bytes) {
  if (name === 'replacement') {
    // The package has no decoder for it: the whole input is one error (none when empty).
    return bytes.length ? {codePoints: [0xFFFD], errors: [1]} : {codePoints: [], errors: []};
  }
  const decoder = ref.decoders[name]({fatal: false});
  const stream = new ref.Stream(bytes);
  const codePoints = [];
  const errors = [];
  let hooks = 0;
  sandbox.__errorHook = () => { hooks += 1; };
  // Tokens still to read; an end-of-stream token given back counts as no byte.
  const position = () => bytes.length - stream.tokens.filter((t) => t !== ref.end_of_stream).length;
  const take = (result) => {
    if (result === null) {
      if (hooks) throw new Error('error without output');
      return;
    }
    const list = Array.isArray(result) ? result : [result];
    if (hooks) {
      if (list.length !== 1 || list[0] !== 0xFFFD) throw new Error('error with other output');
      errors.push(position());
    }
    codePoints.push(...list);
  };
  while (true) {
    const token = stream.read();
    if (token === ref.end_of_stream) break;
    hooks = 0;
    const result = decoder.handler(stream, token);
    if (result === ref.finished) break;
    take(result);
  }
  do {
    hooks = 0;
    const result = decoder.handler(stream, stream.read());
    if (result === ref.finished) break;
    take(result);
  } while (!stream.endOfStream());
  sandbox.__errorHook = null;
  return {codePoints, errors};
}

module.exports = {indexes, encodings, decode};
