# The frame benchmark's curve as a picture: milliseconds a frame against particles alive,
# the real frame and its one-batch reference, from the starting camera and from far.
#   gnuplot -e "data='curve.dat'; out='curve.png'" bench/frame_curve.gp
# data is the table of frame_bench --curve --data: one block per view, starting camera first.
set terminal pngcairo size 960,600 font "DejaVu Sans,11"
set output out
set title "Frame time against particles alive (software GL, 1024 x 768, medians)"
set xlabel "particles alive"
set ylabel "milliseconds a frame"
set logscale xy
set xrange [350:26000]
set xtics (500, 1000, 2000, 5000, 10000, 20000)
set mxtics 10
set grid xtics ytics
set key top left box opaque
budget = 1000.0 / 60
plot data index 0 using 1:3 with linespoints lw 2 pt 7 lc rgb "#b03a2e" \
       title "real frame, starting camera", \
     data index 0 using 1:4 with linespoints lw 1.5 dt 2 pt 6 lc rgb "#b03a2e" \
       title "reference, starting camera", \
     data index 1 using 1:3 with linespoints lw 2 pt 5 lc rgb "#1f618d" \
       title "real frame, far camera (distance 300)", \
     data index 1 using 1:4 with linespoints lw 1.5 dt 2 pt 4 lc rgb "#1f618d" \
       title "reference, far camera", \
     budget with lines lw 1.5 dt 3 lc rgb "#333333" title "16.7 ms: 60 frames a second"
