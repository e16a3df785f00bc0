// Peer: JSON.parse of the search answer plus the same reads the client makes for every hit.
const fs = require('fs');
const text = fs.readFileSync(process.argv[2], 'utf8');
const runs = Number(process.argv[3] || 30);
// A label names the answer's size in the curve; without one the figure is the table's.
const label = process.argv[4] ? `_${process.argv[4]}` : '';
const times = [];
let sink = 0;
for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    const da = JSON.parse(text);
    const n = da.result.list.length;
    for (let i = 0; i < n; i++) {
        const hit = da.result.list[i];
        const type = String(hit.tags[0].title), title = String(hit.title), link = String(hit.link);
        sink += type.length + title.length + link.length;
    }
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
times.sort((a, b) => a - b);
console.log(`search_pipeline_node${label} ${times[Math.floor(times.length / 2)].toFixed(3)} ms (${sink})`);
