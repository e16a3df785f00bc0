// Peer: the detail page's link reading in V8. The program's own link pattern (read from the file
// the benchmark inputs hold) over a page, and for every match the row the program makes of it:
// the address trimmed with its character references decoded, the password the element's text
// with tags removed, references decoded and blanks folded.
//   node link_pattern.js PATTERN_FILE PAGE_FILE LABEL RUNS
const fs = require('fs');
const pattern = fs.readFileSync(process.argv[2], 'utf8');
const page = fs.readFileSync(process.argv[3], 'utf8');
const label = process.argv[4] || 'page';
const runs = Number(process.argv[5] || 20);

const named = {
    amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', ensp: '\u2002', emsp: '\u2003',
    thinsp: '\u2009', copy: '\u00a9', reg: '\u00ae', trade: '\u2122', middot: '\u00b7', bull: '\u2022',
    hellip: '\u2026', ndash: '\u2013', mdash: '\u2014', laquo: '\u00ab', raquo: '\u00bb', lsquo: '\u2018',
    rsquo: '\u2019', ldquo: '\u201c', rdquo: '\u201d', yen: '\u00a5', times: '\u00d7', divide: '\u00f7',
    deg: '\u00b0',
};
const reference = /&(?:#[xX]([0-9a-fA-F]+);?|#([0-9]+);?|([a-zA-Z]{1,8});)/g;
const character = (cp) =>
    cp === 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ? '\ufffd' : String.fromCodePoint(cp);
const decode = (s) =>
    s.indexOf('&') < 0
        ? s
        : s.replace(reference, (all, hex, dec, name) =>
              hex !== undefined ? character(parseInt(hex, 16))
              : dec !== undefined ? character(Number(dec))
              : named[name] ?? all);
const tag = /<[a-zA-Z\/!?](?:[^"'>]|"[^"]*"|'[^']*')*>?/g;
const visible = (html) => decode(html.replace(tag, '')).replace(/[ \t\n\r\f\u00a0]+/g, ' ').replace(/^ | $/g, '');

const times = [];
let rows = [];
for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    const re = new RegExp(pattern, 'gim');
    rows = [];
    let m;
    while ((m = re.exec(page)) !== null) {
        const link = decode((m[1] ?? m[2]).replace(/^[ \t\n\r\f]+|[ \t\n\r\f]+$/g, ''));
        if (link.length > 0 && rows.length < 20000) rows.push([link, visible(m[3])]);
        if (m[0].length === 0) re.lastIndex++;
    }
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
times.sort((a, b) => a - b);
console.log(`link_reading_node_${label} ${times[Math.floor(times.length / 2)].toFixed(3)} ms (${rows.length} rows)`);
