# The median of the numbers in a space-separated list, for the benchmark scripts' summaries:
#   awk -f bench/median.awk -f /dev/stdin FIGURES <<'EOF' ... median(list) ... EOF
function median(list,   a, n, i, j, x) {
  n = split(list, a, " ")
  for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
