#!/usr/bin/env bash
# Every side-by-side comparison in one table: figure, this program, the peer (another tool, or
# the floor benchmark beside it), the ratio and the goal. Where the peer is another program it is
# whole process against whole process, and each side shows four figures from GNU time: wall
# seconds, user and system CPU seconds over all its threads, apart (time spent faulting memory in
# is the system's), and peak resident memory. The ratio column reads "wall ratio / cpu ratio":
# the first is what a user waits, the second the work done (user + system), which threads cannot
# hide. Each set of commands runs RUNS times in turns (so that a change in the machine's load
# reaches all of them) and the medians are shown.
#
# pngquant runs twice: held to one thread, and on its default threads. This program's palette
# runs again with "--no-huge-pages" (its heap's top asks for none), to weigh that advice.
# Palette quality is shown twice: PSNR of the output against the source, and the same PSNR after
# a 1-pixel Gaussian blur (ImageMagick "-blur 0x1") of both, which forgives the dither's noise
# and so judges the palette's colours. Rows where pngquant scores higher say "pngquant wins".
# LightWave: six objects from the generator in bench_lwo_bench (--write-object; it writes the
# bytes itself and shares no code with model/): 100k and 1M points, one smoothed surface, and
# four surfaces with a UV map, smoothed and flat. Each is read twice by this program: as it
# reads (large arrays in huge pages) and with "--no-huge-pages", to weigh that advice.
# Images: two synthetic photographs (1 and 16 MP) and real ones from assimp-testmodels.
# Every part runs unless SKIP names it: palette, lightwave, convert, floors, upres (the high-res
# build, about a minute), startup ("SKIP='upres startup'"). BUSY=N runs it all beside N busy
# loops, for the figures of a loaded machine ("BUSY=4").
# Usage: tools/bench-peers.sh [build folder, default build/x86-64] [runs, default 3]
set -euo pipefail
build=$(cd "${1:-build/x86-64}" && pwd)
runs=${2:-3}
skip=" ${SKIP:-} "
skipped() { [[ $skip == *" $1 "* ]]; }
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench-time.sh
. "$here/tools/bench-time.sh"
image="$build/bench/bench_image_bench"
# The real ImageMagick, not a wrapper earlier on the PATH.
im=${CONVERT:-/usr/bin/convert}
gtime=/usr/bin/time
for need in "$image" "$build/lwo_info" "$build/bench/bench_lwo_bench" "$build/bench/bench_collection_bench" \
            "$build/bench/bench_addon_bench" "$build/bench/bench_codex_bench" "$build/bench/bench_dtex_bench" \
            "$gtime" "$im" "$(command -v pngquant || echo pngquant)" "$(command -v assimp || echo assimp)"; do
    [ -x "$need" ] || { echo "missing $need (build the benchmarks; tools/install-deps.sh for the peers)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tavik-peers-XXXXXX")
trap 'stop_busy_loops; rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2fx", a / b; else print "-"}'; }
row() { printf '%-43s | %-43s | %-64s | %-23s | %s\n' "$@"; }

# turns CMD0... -- CMD1... [-- CMD2...]: RUNS turns of every command; sets the medians t_w[i]
# (wall seconds), t_u[i] (user seconds), t_s[i] (system seconds), t_c[i] (user+system seconds,
# the median of the sums) and t_k[i] (peak KiB).
turns() {
    local -a cmds=("") ws us ss cs ks
    local n=0 a i w u s k
    for a in "$@"; do
        if [ "$a" = -- ]; then n=$((n + 1)); cmds[n]=""; continue; fi
        cmds[n]+="$(printf '%q ' "$a")"
    done
    for i in $(seq 0 "$n"); do ws[i]=""; us[i]=""; ss[i]=""; cs[i]=""; ks[i]=""; done
    for _ in $(seq "$runs"); do
        for i in $(seq 0 "$n"); do
            read -r w u s k <<<"$(eval "time_figures ${cmds[i]}")"
            ws[i]+="$w"$'\n'; us[i]+="$u"$'\n'; ss[i]+="$s"$'\n'; ks[i]+="$k"$'\n'
            cs[i]+="$(awk -v u="$u" -v s="$s" 'BEGIN {if (u == "fail") print "fail"; else printf "%.2f", u + s}')"$'\n'
        done
    done
    t_w=(); t_u=(); t_s=(); t_c=(); t_k=()
    for i in $(seq 0 "$n"); do
        t_w[i]=$(printf '%s' "${ws[i]}" | median)
        t_u[i]=$(printf '%s' "${us[i]}" | median)
        t_s[i]=$(printf '%s' "${ss[i]}" | median)
        t_c[i]=$(printf '%s' "${cs[i]}" | median)
        t_k[i]=$(printf '%s' "${ks[i]}" | median)
    done
}
mib() { awk -v k="$1" 'BEGIN {printf "%.0f MiB", k / 1024}'; }
# "W s wall U s user S s sys M MiB" of command i of the last turns.
side() { echo "${t_w[$1]} s wall ${t_u[$1]} s user ${t_s[$1]} s sys $(mib "${t_k[$1]}")"; }
# Wall and CPU ratios of command i to command j of the last turns.
ratios() { echo "$(ratio "${t_w[$1]}" "${t_w[$2]}") / $(ratio "${t_c[$1]}" "${t_c[$2]}")"; }
psnr() { "${COMPARE:-/usr/bin/compare}" -metric PSNR "$1" "$2" null: 2>&1 | awk '{printf "%.2f", $1}' || true; }
blurred() { "$im" "$1" -blur 0x1 "PNG24:$2"; }
# The difference of two dB figures, marked where the peer's is higher.
versus() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%+.2f dB%s", a - b, (a < b) ? " pngquant wins" : ""}'; }

# Median real time in ms of one Google Benchmark (exact name) over RUNS fresh processes, each
# running FILTER; a counter's median instead when COUNTER is set.
bench_ms() {  # bench_ms BINARY NAME [extra args]
    local bin=$1 name=$2 v=()
    shift 2
    for _ in $(seq "$runs"); do
        v+=("$("$build/bench/$bin" --benchmark_filter="^$name(/|\$)" --benchmark_format=csv "$@" 2>/dev/null |
            awk -F, -v n="$name" -v c="${COUNTER:-}" '
                /^name,/ {for (i = 1; i <= NF; ++i) col[$i] = i; next}
                {k = $1; gsub(/"/, "", k); sub(/\/iterations:.*/, "", k)}
                k == n {print (c != "") ? $(col[c]) : $(col["real_time"]); exit}')")
    done
    printf '%s\n' "${v[@]}" | median | awk '{printf "%.1f", $1}'
}

start_busy_loops "${BUSY:-0}"
echo "Whole-process rows: wall seconds, user and system CPU seconds, peak resident memory (GNU time),"
echo "medians of $runs turns; ratio = ours / peer, wall / cpu (user + system)."
echo "Busy loops beside the table: ${BUSY:-0}. Load when the table started: $(uptime)"
row figure "ours" "peer" "ratio wall / cpu" goal
row ------------------------------------------- ------------------------------------------- ---------------------------------------------------------------- ----------------------- ----

# ---- palette and dithering: whole tavik process (load, quantise, save) against pngquant ----
"$image" --make-photo 1024 "$work/photo1024.png"
"$image" --make-photo 4096 "$work/photo4096.png"
models=/usr/share/assimp/models
images=("$work/photo1024.png" "$work/photo4096.png")
for real in "$models/LWO/LWO2/MappingModes/earthCylindric.jpg" "$models/OBJ/drkwood2.jpg" \
            "$models/glTF/CesiumMilkTruck/CesiumMilkTruck.png" "$models/3DS/test.png"; do
    [ -e "$real" ] || continue
    base=$(basename "${real%.*}")
    # pngquant reads PNG only: the photographs become 24-bit PNG first.
    "$im" "$real" -type TrueColor "PNG24:$work/$base.png"
    images+=("$work/$base.png")
done
if ! skipped palette; then
for src in "${images[@]}"; do
    base=$(basename "${src%.png}")
    turns "$image" --quantize "$src" "$work/q-ours.png" -- \
        env OMP_NUM_THREADS=1 pngquant --force --output "$work/q-peer.png" 256 "$src" -- \
        pngquant --force --output "$work/q-peerN.png" 256 "$src" -- \
        "$image" --no-huge-pages --quantize "$src" "$work/q-small-pages.png"
    row "palette+dither $base" "$(side 0)" "pngquant 1 thread $(side 1)" "$(ratios 0 1)" "<= 0.5x"
    row "" "" "pngquant own threads $(side 2)" "$(ratios 0 2)" "-"
    row "  same, no huge pages" "$(side 3)" "huge pages $(side 0)" "$(ratios 3 0)" "-"
    po=$(psnr "$src" "$work/q-ours.png"); pp=$(psnr "$src" "$work/q-peer.png")
    row "  PSNR $base" "$po dB" "pngquant $pp dB" "$(versus "$po" "$pp")" ">= pngquant"
    blurred "$src" "$work/b-src.png"; blurred "$work/q-ours.png" "$work/b-ours.png"
    blurred "$work/q-peer.png" "$work/b-peer.png"
    po=$(psnr "$work/b-src.png" "$work/b-ours.png"); pp=$(psnr "$work/b-src.png" "$work/b-peer.png")
    row "  PSNR after 1 px blur $base" "$po dB" "pngquant $pp dB" "$(versus "$po" "$pp")" ">= pngquant"
done
fi

# ---- LightWave read: the reader's whole process against assimp's import, over a set of objects ----
if ! skipped lightwave; then
for shape in "100000 1 0 1" "100000 4 1 1" "100000 4 1 0" "1000000 1 0 1" "1000000 4 1 1" "1000000 4 1 0"; do
    read -r points surfaces uv smooth <<<"$shape"
    # shellcheck disable=SC2086
    "$build/bench/bench_lwo_bench" --write-object "$work/object.lwo" $shape
    turns "$build/lwo_info" "$work/object.lwo" -- "$build/lwo_info" --no-huge-pages "$work/object.lwo" -- \
        assimp info "$work/object.lwo" -r
    what="$([ "$points" -ge 1000000 ] && echo "$((points / 1000000))M" || echo "$((points / 1000))k") pts"
    what+=", $surfaces surf$([ "$uv" = 1 ] && echo ", UV" || true)"
    what+=$([ "$smooth" = 1 ] && echo ", smooth" || echo ", flat")
    row "LightWave read $what" "$(side 0)" "assimp $(side 2)" "$(ratios 0 2)" "<= 0.1x"
    row "  same, no huge pages" "$(side 1)" "huge pages $(side 0)" "$(ratios 1 0)" "-"
    rm -f "$work/object.lwo"
done
fi

# ---- image conversion of the 16 MP photograph against convert, with the files' sizes ----
if ! skipped convert; then
src="$work/photo4096.png"
turns "$image" --convert "$src" "$work/c-ours.tiff" -- "$im" "$src" -compress zip "$work/c-peer.tiff"
so=$(stat -c %s "$work/c-ours.tiff" || echo 0); sp=$(stat -c %s "$work/c-peer.tiff" || echo 0)
row "PNG->TIFF 16 MP" "$(side 0)" "convert $(side 1)" "$(ratios 0 1)" "<= 0.5x"
row "  TIFF file size" "$(awk -v b="$so" 'BEGIN {printf "%.1f MB", b / 1e6}')" \
    "convert $(awk -v b="$sp" 'BEGIN {printf "%.1f MB", b / 1e6}')" "$(ratio "$so" "$sp")" "<= 1x"
turns "$image" --convert "$src" "$work/c-ours.png" -- "$im" "$src" "$work/c-peer.png"
so=$(stat -c %s "$work/c-ours.png" || echo 0); sp=$(stat -c %s "$work/c-peer.png" || echo 0)
row "PNG->PNG 16 MP" "$(side 0)" "convert $(side 1)" "$(ratios 0 1)" "<= 0.6x"
row "  PNG file size" "$(awk -v b="$so" 'BEGIN {printf "%.1f MB", b / 1e6}')" \
    "convert $(awk -v b="$sp" 'BEGIN {printf "%.1f MB", b / 1e6}')" "$(ratio "$so" "$sp")" "-"
rm -f "$work"/c-*
fi

# ---- the figures against a floor benchmark beside them (fresh process each) ----
if ! skipped floors; then
COUNTER=bytes_per_second
d=$(bench_ms bench_dtex_bench DtexDecode/1024 --benchmark_min_time=0.5)
unset COUNTER
row "dtex decode 1024x1024" "$(awk -v b="$d" 'BEGIN {printf "%.0f MB/s", b / 1e6}')" "-" "-" ">= 100 MB/s"

o=$(bench_ms bench_collection_bench BM_ImportPng200Once)
p=$(bench_ms bench_collection_bench BM_LoadPng200Once)
row "PNG import 200 bitmaps (fresh)" "$o ms" "LoadPng200 $p ms" "$(ratio "$o" "$p")" "<= 2x"
s=$(bench_ms bench_collection_bench BM_ImportPng200Once --no-huge-pages)
row "  same, no huge pages" "$s ms" "huge pages $o ms" "$(ratio "$s" "$o")" "-"

o=$(bench_ms bench_addon_bench BM_BuildDtexAddon)
p=$(bench_ms bench_addon_bench BM_PlainPassOverMap)
row "Build Dtex Add-on, 4096x4096 map" "$o ms" "PlainPassOverMap $p ms" "$(ratio "$o" "$p")" "<= 2x"

o=$(bench_ms bench_codex_bench BM_IndexLocalFolder)
p=$(bench_ms bench_codex_bench BM_ReadLocalHeadersPlain)
row "local folder index 10k files" "$o ms" "ReadLocalHeadersPlain $p ms" "$(ratio "$o" "$p")" "<= 1.5x"
fi

if ! skipped upres; then
    o=$(runs=1 bench_ms bench_collection_bench BM_UpRes300)
    row "Build High-Res, 300 renderings" "$(awk -v m="$o" 'BEGIN {printf "%.1f s", m / 1000}')" "-" "-" \
        "no cost from mmap thresholds"
fi

# ---- start-up to the first frame against a bare GLFW window ----
if ! skipped startup; then
    TAVIK_I386_BUILD=/nonexistent "$here/bench/startup.sh" "$build" "$runs" >"$work/startup" 2>&1 || true
    floor=$(awk '$1 == "bare_window" {print $2}' "$work/startup")
    for what in "sample game" "100,000 tags"; do
        t=$(grep -F "Tavik64 $what" "$work/startup" | awk '{for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+$/ && $(i-1) !~ /Tavik64/) {print $i; exit}}')
        row "start-up, $what" "${t:-?} ms" "bare window ${floor:-?} ms" "$(ratio "${t:-0}" "${floor:-0}")" "<= 1.2x"
    done
fi
