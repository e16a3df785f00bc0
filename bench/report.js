// Prints the benchmark table: our median beside the peer's, and the ratio against the goal.
const fs = require('fs');
const path = require('path');
const dir = process.argv[2];

const ours = {};
for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.json'))) {
    const data = JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8'));
    for (const b of data.benchmarks || []) {
        if (b.aggregate_name === 'median') {
            const ms = b.time_unit === 'ms' ? b.real_time : b.time_unit === 'us' ? b.real_time / 1000 : b.real_time / 1e6;
            ours[b.run_name] = ms;
        }
    }
}
const peers = {};
for (const line of fs.readFileSync(path.join(dir, 'peers.txt'), 'utf8').split('\n')) {
    const m = /^(\S+) ([\d.]+) (ms|MB)/.exec(line);
    if (m) peers[m[1]] = Number(m[2]);
}

// row: label, our figure, peer figure, goal ratio (ours / peer must not exceed it)
const rows = [
    ['UTF-8 -> GB18030, 3.5 MB answer', 'Utf8ToGbkOurs', 'Utf8ToGbkIconv', 1.0, true],
    ['Search pipeline, 10,000 hits', 'SearchPipeline', 'search_pipeline_node', 1.0],
    ['Search pipeline from UTF-8, 10,000 hits', 'SearchPipelineUtf8', 'search_pipeline_node', 1.0],
    ['Link pattern, 1 MB page', 'LinkPatternPage', 'link_pattern_node_page', 1.0],
    ['Link pattern, 200 KB single line', 'LinkPatternSingleLine', 'link_pattern_node_line', 1.0],
    ['10,000 rows into the list, batch', 'RowsBatch', 'rows_per_cell_calls', null],
];
const fmt = (v) => (v === undefined ? '   -   ' : v.toFixed(2).padStart(8));
console.log('| Benchmark | ours (ms) | peer (ms) | ratio | goal |');
console.log('|---|---:|---:|---:|---:|');
for (const [label, o, p, goal, peerIsOurs] of rows) {
    const a = ours[o] ?? peers[o];
    const b = peerIsOurs ? ours[p] : peers[p] ?? ours[p];
    const ratio = a !== undefined && b !== undefined ? (a / b).toFixed(2) : '-';
    console.log(`| ${label} | ${fmt(a)} | ${fmt(b)} | ${ratio} | ${goal === null ? 'report' : '<= ' + goal} |`);
}
for (const [k, v] of Object.entries(peers)) {
    if (!rows.some((r) => r[1] === k || r[2] === k)) console.log(`| ${k} | ${fmt(v)} | | | |`);
}
