# Draws the two cost curves of a benchmark run, ours and the peer's on log-log axes: a straight
# line of slope one is linear cost, and a constant gap between the two lines a constant ratio.
#   gnuplot -e "pipeline='...'; links='...'; output='...png'" cost_curves.gp
set terminal pngcairo size 1100,420 font ",10"
set output output
set multiplot layout 1,2
set logscale xy
set grid
set key top left
set ylabel "ms (median)"

set title "Search pipeline from UTF-8"
set xrange [700:140000]
set xlabel "hits in the answer"
plot pipeline using 1:2 with linespoints lw 2 pt 7 title "ours", \
     pipeline using 1:3 with linespoints lw 2 pt 5 title "node (V8)"

set title "Link reading of a detail page"
set xrange [0.07:14]
set xlabel "page size (MB)"
plot links using 1:2 with linespoints lw 2 pt 7 title "ours", \
     links using 1:3 with linespoints lw 2 pt 5 title "node (V8)"
unset multiplot
