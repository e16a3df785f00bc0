// Prints the benchmark table: our figure beside the comparison from the same run, and the ratio
// checked against the goal.
const fs = require('fs');
const path = require('path');
const dir = process.argv[2];

// Results from the folder and from its pass folders; a figure measured in several passes counts
// with its lowest value.
const folders = [dir, ...fs.readdirSync(dir).filter((f) => f.startsWith('pass')).map((f) => path.join(dir, f))];
const keepLower = (table, key, v) => {
    if (!(key in table) || v < table[key]) table[key] = v;
};
const ours = {};
const single = {};
const peers = {};
const units = {};
const notes = {}; // text after a figure's unit, such as the name of the row it came from
for (const folder of folders) {
    for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.json'))) {
        const data = JSON.parse(fs.readFileSync(path.join(folder, file), 'utf8'));
        for (const b of data.benchmarks || []) {
            const ms = b.time_unit === 'ms' ? b.real_time : b.time_unit === 'us' ? b.real_time / 1000 : b.real_time / 1e6;
            if (b.aggregate_name === 'median') keepLower(ours, b.run_name, ms);
            // A benchmark run once has no aggregates.
            else if (b.run_type === 'iteration') keepLower(single, b.run_name.split('/')[0], ms);
        }
    }
    const peersFile = path.join(folder, 'peers.txt');
    if (!fs.existsSync(peersFile)) continue;
    for (const line of fs.readFileSync(peersFile, 'utf8').split('\n')) {
        const m = /^(\S+) ([\d.]+) (ms|MB|RT)(?: (.+))?/.exec(line);
        if (m) {
            keepLower(peers, m[1], Number(m[2]));
            units[m[1]] = m[3];
            if (m[4] && peers[m[1]] === Number(m[2])) notes[m[1]] = m[4];
        }
    }
}
for (const [k, v] of Object.entries(single)) if (!(k in ours)) ours[k] = v;
// Hostile texts in the window: the costliest kind of text for each thing done with it.
for (const op of ['list', 'redraw', 'scroll', 'hover', 'label', 'window']) {
    const figures = Object.entries(ours).filter(([k]) => k.startsWith(`TextLayout/${op}/`));
    if (figures.length) ours[`text_layout_${op}`] = Math.max(...figures.map(([, v]) => v));
}
const value = (k) => ours[k] ?? peers[k];

// label, our figure, the comparison, goal: {ratio} (ours / comparison), {bound} (ours, in its
// unit), {over} (ours - comparison), or null (reported only)
const rows = [
    ['UTF-8 -> GB18030, 3.5 MB answer', 'Utf8ToGbkOurs', 'Utf8ToGbkIconv', { ratio: 1.0 }],
    ['Search pipeline, 10,000 hits (via GB18030)', 'SearchPipeline', 'search_pipeline_node', { ratio: 1.0 }],
    ['Search pipeline from UTF-8, the search\'s own reading into rows', 'SearchPipelineUtf8', 'search_pipeline_node', { ratio: 0.6 }],
    ['Search pipeline from UTF-8, on a worker of its own as each search runs', 'SearchPipelineUtf8FreshThread/real_time', 'search_pipeline_node', null],
    ['Peak memory reading a 64 MiB search answer, worst shape, over idle', 'answer_peak_worst', null, { bound: 268 }],
    ['Cancelled 64 MiB answer read returns after', 'answer_cancel', null, { bound: 1000 }],
    ['Peak memory reading a 64 MiB detail page, worst shape, over idle', 'page_peak_worst', null, { bound: 268 }],
    ['Superseded 64 MiB detail page read returns after', 'page_cancel', null, { bound: 1000 }],
    ['Link reading as shipped, 1 MB page', 'LinkReadingPage', 'link_reading_node_page', { ratio: 0.7 }],
    ['Link reading as shipped, 200 KB single line', 'LinkReadingSingleLine', 'link_reading_node_line', { ratio: 0.7 }],
    ['Link reading, 1 MB page with a character beyond GBK pairs (UTF-16 search)', 'LinkReadingPageUtf16', 'link_reading_node_page_utf16', null],
    ['Link reading, 200 KB single line with such a character (UTF-16 search)', 'LinkReadingSingleLineUtf16', 'link_reading_node_line_utf16', null],
    ['10,000 hits into the list until painted: batch / per-cell calls', 'RowsBatch', 'RowsPerCellCalls', { bound: 100 }],
    ['10,000 hits into the list until painted, in the search\'s one UI block', 'RowsBatchInUiBlock', null, { bound: 100 }],
    ['Start-up to first paint, counter host silent / bare Qt window', 'startup_first_paint_with_search', 'startup_bare_window', { ratio: 1.1 }],
    ['Start-up to first paint, closed port / silent host', 'startup_first_paint_with_search_closed_port', 'startup_first_paint_with_search', null],
    ['Start-up to first paint, program as built / bare Qt window', 'startup_first_paint', 'startup_bare_window', { ratio: 1.1 }],
    ['Longest event-loop gap, search + detail load', 'ui_longest_gap', null, { bound: 16 }],
    ['Longest event-loop gap, worst row of the fault table', 'ui_gap_fault_worst', null, { bound: 16 }],
    ['Peak RSS after start-up / bare Qt window', 'rss_idle_with_search_start', 'rss_bare_window', { ratio: 1.15 }],
    ['Peak RSS after start-up, program as built / bare Qt window', 'rss_idle', 'rss_bare_window', { ratio: 1.15 }],
    ['Peak RSS after a 10,000-hit search / after start-up', 'rss_after_search', 'rss_idle_with_search', { over: 30 }],
    // RT: round trips of a relay that delays every chunk 50 ms each way, in front of a TLS server.
    ['Detail page and picture after a search, 50 ms relay: connections reused / reuse off', 'relay_round_trips_reuse', 'relay_round_trips_no_reuse', { bound: 1.2 }],
    ['RSS 30 s after a soak of large and hostile answers / at rest before it', 'soak_rest', 'soak_idle', { over: 30 }],
    ['Hostile texts, costliest kind: 3,000 such hits listed until painted', 'text_layout_list', null, { bound: 16 }],
    ['Hostile texts, costliest kind: the results list redrawn', 'text_layout_redraw', null, { bound: 16 }],
    ['Hostile texts, costliest kind: scrolled a page', 'text_layout_scroll', null, { bound: 16 }],
    ['Hostile texts, costliest kind: a cell hovered until its tooltip shows', 'text_layout_hover', null, { bound: 16 }],
    ['Hostile texts, costliest kind: the name label written and painted', 'text_layout_label', null, { bound: 16 }],
    ['Hostile texts, costliest kind: the whole window repainted, every list and label holding it', 'text_layout_window', null, { bound: 16 }],
];
// The cost curves: each size with ours and the peer's figure, drawn by scripts/bench.sh.
const curves = {
    pipeline: [
        ['Search pipeline from UTF-8, 1,000 hits', 1000, 'SearchPipelineUtf8Hits/1000', 'search_pipeline_node_1000'],
        ['Search pipeline from UTF-8, 10,000 hits', 10000, 'SearchPipelineUtf8Hits/10000', 'search_pipeline_node'],
        ['Search pipeline from UTF-8, 100,000 hits', 100000, 'SearchPipelineUtf8Hits/100000', 'search_pipeline_node_100000'],
    ],
    links: [
        ['Link reading, 0.1 MB page', 0.1, 'LinkReadingSize/200', 'link_reading_node_size_200'],
        ['Link reading, 1 MB page', 1, 'LinkReadingSize/2000', 'link_reading_node_page'],
        ['Link reading, 10 MB page', 10, 'LinkReadingSize/20000', 'link_reading_node_size_20000'],
    ],
};
for (const points of Object.values(curves)) for (const [label, , o, p] of points) rows.push([label, o, p, null]);
for (const [name, points] of Object.entries(curves)) {
    const lines = points
        .filter(([, , o, p]) => value(o) !== undefined && value(p) !== undefined)
        .map(([, size, o, p]) => `${size} ${value(o)} ${value(p)}`);
    fs.writeFileSync(path.join(dir, `${name}_curve.dat`), `# size ours peer (ms)\n${lines.join('\n')}\n`);
}
const unitOf = (k) => units[k] ?? 'ms';
const fmt = (k) => (value(k) === undefined ? '-' : `${value(k).toFixed(2)} ${unitOf(k)}`);
const goalText = (goal, k) =>
    goal === null ? 'report'
    : goal.ratio !== undefined ? `ratio <= ${goal.ratio}`
    : goal.bound !== undefined ? `<= ${goal.bound} ${unitOf(k)}`
    : `<= +${goal.over} ${unitOf(k)}`;
const met = (goal, a, b) => {
    if (goal === null || a === undefined) return '';
    if (goal.ratio !== undefined) return b === undefined ? '' : a / b <= goal.ratio ? 'met' : 'missed';
    if (goal.bound !== undefined) return a <= goal.bound ? 'met' : 'missed';
    return b === undefined ? '' : a - b <= goal.over ? 'met' : 'missed';
};
console.log('| Benchmark | ours | comparison | ratio | goal | |');
console.log('|---|---:|---:|---:|---|---|');
for (const [label, o, p, goal] of rows) {
    const a = value(o);
    const b = p === null ? undefined : value(p);
    let ratio = a !== undefined && b !== undefined ? (a / b >= 0.01 ? (a / b).toFixed(2) : (a / b).toPrecision(2)) : '-';
    if (goal && goal.over !== undefined && ratio !== '-') ratio = `+${(a - b).toFixed(2)} ${unitOf(o)}`;
    const named = notes[o] ? `${label}: ${notes[o]}` : label;
    console.log(`| ${named} | ${fmt(o)} | ${p === null ? '' : fmt(p)} | ${ratio} | ${goalText(goal, o)} | ${met(goal, a, b)} |`);
}
for (const k of Object.keys(peers)) {
    if (!rows.some((r) => r[1] === k || r[2] === k)) console.log(`| ${k} | ${fmt(k)} | | | | |`);
}
