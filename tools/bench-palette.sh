#!/usr/bin/env bash
# Side by side on the same synthetic photographs: palette generation with dithering against
# pngquant, and PNG/TIFF load + save against ImageMagick's convert, whole process against whole
# process (load, work, save). Prints wall seconds, user and system CPU seconds apart (over all
# threads), peak resident memory, PSNR, and PSNR after a 1-pixel blur (ImageMagick "-blur 0x1")
# of source and output, which judges the palette's colours rather than the dither's noise.
# pngquant runs held to one thread and on its default threads; this program again with
# "--no-huge-pages" (its heap's top asks for none), to weigh that advice. tools/bench-peers.sh
# runs these and every other peer comparison, on real images too. BUSY=N runs it all beside N
# busy loops, for the figures of a loaded machine.
# Usage: tools/bench-palette.sh <build folder with bench/bench_image_bench>
set -euo pipefail
build=${1:-build/x86-64}
tool="$build/bench/bench_image_bench"
[ -x "$tool" ] || { echo "missing $tool (build target bench_image_bench)"; exit 1; }
# shellcheck source=bench-time.sh
. "$(dirname "$0")/bench-time.sh"
work=$(mktemp -d)
trap 'stop_busy_loops; rm -rf "$work"' EXIT
start_busy_loops "${BUSY:-0}"
echo "busy loops beside: ${BUSY:-0}; load: $(uptime)"

seconds() {  # runs a command, prints its wall, user and system seconds and its peak memory
    time_figures "$@" 2>/dev/null | awk '$1 == "fail" {print "failed"; next}
        {printf "%s s wall %s s user %s s sys %d KiB\n", $1, $2, $3, $4}'
}

psnr() {  # PSNR of $2 against $1 as ImageMagick measures it, then the same after a 1-pixel blur
    local a b
    a=$(compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}' || true)
    convert "$1" -blur 0x1 "PNG24:$work/blur-a.png"
    convert "$2" -blur 0x1 "PNG24:$work/blur-b.png"
    b=$(compare -metric PSNR "$work/blur-a.png" "$work/blur-b.png" null: 2>&1 | awk '{print $1}' || true)
    echo "$a / $b"
}

printf '%-28s %44s %10s\n' "palette + dithering" "wall, user, sys, peak" "PSNR dB / blurred"
for side in 1024 4096; do
    src="$work/photo$side.png"
    "$tool" --make-photo "$side" "$src"
    mp=$(( side * side / 1000000 ))
    ours=$(seconds "$tool" --quantize "$src" "$work/ours$side.png")
    printf '%-28s %44s %10s\n' "tavik ${side}x${side} (~${mp} MP)" "$ours" "$(psnr "$src" "$work/ours$side.png")"
    printf '%-28s %44s\n' "  same, no huge pages" "$(seconds "$tool" --no-huge-pages --quantize "$src" "$work/small$side.png")"
    if command -v pngquant >/dev/null; then
        t=$(seconds env OMP_NUM_THREADS=1 pngquant --force --output "$work/pq$side.png" 256 "$src")
        printf '%-28s %44s %10s\n' "pngquant ${side}x${side} 1 thread" "$t" "$(psnr "$src" "$work/pq$side.png")"
        t=$(seconds pngquant --force --output "$work/pqn$side.png" 256 "$src")
        printf '%-28s %44s %10s\n' "pngquant ${side}x${side} default" "$t" "$(psnr "$src" "$work/pqn$side.png")"
    fi
done

echo
printf '%-28s %44s\n' "load + save (4096 x 4096)" "wall, user, sys, peak"
src="$work/photo4096.png"
for target in png tiff; do
    out="$work/ours.$target"
    printf '%-28s %44s\n' "tavik png -> $target" "$(seconds "$tool" --convert "$src" "$out")"
    if [ -x /usr/bin/convert ]; then
        # Deflate for both TIFF writers, so the comparison is like for like.
        opts=""
        [ "$target" = tiff ] && opts="-compress zip"
        printf '%-28s %44s\n' "convert png -> $target" "$(seconds /usr/bin/convert "$src" $opts "$work/im.$target")"
    fi
done
