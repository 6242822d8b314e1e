# An effect file's frame cost as a picture: milliseconds a frame against its particles drawn,
# from the starting camera and from far.
#   gnuplot -e "data='effect.dat'; out='effect.png'; name='smoke.toml'" bench/effect_curve.gp
# data is the table of frame_bench --curve --effect FILE --data: one block per view.
set terminal pngcairo size 960,600 font "DejaVu Sans,11"
set output out
set title "Frame time against particles of ".name." drawn (software GL, 1024 x 768, medians)"
set xlabel "particles drawn"
set ylabel "milliseconds a frame"
set logscale xy
set grid xtics ytics
set key top left box opaque
budget = 1000.0 / 60
plot data index 0 using 2:3 with linespoints lw 2 pt 7 lc rgb "#b03a2e" \
       title "starting camera", \
     data index 1 using 2:3 with linespoints lw 2 pt 5 lc rgb "#1f618d" \
       title "far camera (distance 300)", \
     budget with lines lw 1.5 dt 3 lc rgb "#333333" title "16.7 ms: 60 frames a second"
