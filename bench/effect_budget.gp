# One effect's budget over its life: particles drawn, overdraw (mean layers over the covered
# share, most layers on one pixel) and the frame's cost above the empty scene, against time.
#   gnuplot -e "data='budget.dat'; out='budget.png'; name='smoke.toml'" bench/effect_budget.gp
# data is the table of frame_bench --budget FILE --data.
set terminal pngcairo size 960,900 font "DejaVu Sans,11"
set output out
set multiplot layout 3,1 title name." over its life (software GL, 1024 x 768, starting camera)"
set grid xtics ytics
set key top right box opaque
set xlabel ""
set ylabel "particles drawn"
plot data using 1:2 with lines lw 2 lc rgb "#1f618d" notitle
set ylabel "layers"
plot data using 1:4 with lines lw 2 lc rgb "#b03a2e" title "mean over the covered pixels", \
     data using 1:5 with lines lw 1 dt 2 lc rgb "#b03a2e" title "most on one pixel", \
     data using 1:($3 * 100) with lines lw 1 lc rgb "#7d6608" title "% of the window covered"
set xlabel "seconds since the key"
set ylabel "ms above the empty scene"
plot data using 1:($6 - $7) with lines lw 2 lc rgb "#333333" notitle
unset multiplot
