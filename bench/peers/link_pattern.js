// Peer: the shipped link pattern over a page, with every match's two groups read.
const fs = require('fs');
const page = fs.readFileSync(process.argv[2], 'utf8');
const label = process.argv[3] || 'page';
const runs = Number(process.argv[4] || 20);
const pattern = String.raw`\<a href *= *['"]*(\S+)["'].*\>(.[^\<]*)?\</a>`;
const times = [];
let count = 0;
for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    const re = new RegExp(pattern, 'gim');
    let m;
    count = 0;
    while ((m = re.exec(page)) !== null) {
        count += (m[1] || '').length + (m[2] || '').length > 0 ? 1 : 0;
        if (m[0].length === 0) re.lastIndex++;
    }
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
times.sort((a, b) => a - b);
console.log(`link_pattern_node_${label} ${times[Math.floor(times.length / 2)].toFixed(3)} ms (${count} matches)`);
