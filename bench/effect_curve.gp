# An effect file's frame cost as a picture: milliseconds a frame against its particles drawn,
# from the starting camera and from far, as the program draws it (batched), with every particle
# drawn on its own, and by the reference of the same quads.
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
     data index 0 using 2:4 with linespoints lw 1 dt 2 pt 6 lc rgb "#b03a2e" \
       title "starting camera, each particle alone", \
     data index 0 using 2:5 with lines lw 1 dt 3 lc rgb "#b03a2e" \
       title "starting camera, reference", \
     data index 1 using 2:3 with linespoints lw 2 pt 5 lc rgb "#1f618d" \
       title "far camera (distance 300)", \
     data index 1 using 2:4 with linespoints lw 1 dt 2 pt 4 lc rgb "#1f618d" \
       title "far camera, each particle alone", \
     data index 1 using 2:5 with lines lw 1 dt 3 lc rgb "#1f618d" \
       title "far camera, reference", \
     budget with lines lw 1.5 dt 3 lc rgb "#333333" title "16.7 ms: 60 frames a second"
