#!/usr/bin/env bash
# The program's words where no compiler looks: both manual pages name every option that
# --help lists, and the Chinese texts (the translations, the Chinese README, the Chinese
# manual page as man shows it on a wide terminal, the Chinese words in the sources) put no
# ASCII blank beside full-width punctuation.
# Usage: tst_words.sh SOURCE_DIR PROGRAM BUILD_DIR
set -uo pipefail
source_dir="$1"
program="$2"
build="$3"
passed=0
failed=0
report() {
    local what="$1" problems="$2"
    if [ -z "$problems" ]; then
        passed=$((passed + 1))
        echo "PASS: $what"
    else
        failed=$((failed + 1))
        echo "FAIL: $what"
        sed 's/^/    /' <<<"$problems"
    fi
}

render() { MANWIDTH=400 man -l "$1" 2>/dev/null | col -b; }
english_page="$build/share/kestrova-refresher.1"
chinese_page="$build/share/kestrova-refresher.zh_CN.1"

options="$(LANG=C.UTF-8 LANGUAGE= LC_ALL= env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help \
    | grep -oE '^ +(-[a-z?], )?--[a-zA-Z-]+' | grep -oE -- '--[a-zA-Z-]+')"
report "--help lists options" "$([ -n "$options" ] || echo 'no option found in --help')"
for page in "$english_page" "$chinese_page"; do
    text="$(render "$page")"
    missing=""
    for option in $options; do
        grep -qF -- "$option" <<<"$text" || missing+="$option is not in ${page##*/}"$'\n'
    done
    report "${page##*/} names every option of --help" "${missing%$'\n'}"
done

# A blank on either side of full-width punctuation, but not the bars and the indentation
# of a Markdown table or list.
punctuation='[，。、；：？！“”（）《》【】]'
blanks() { grep -nP "(?<=$punctuation) +(?=[^\s|])|(?<=[^\s|]) +(?=$punctuation)" "$@"; }
report "the Chinese manual page as shown" "$(render "$chinese_page" | blanks)"
report "the Chinese README" "$(blanks "$source_dir/README.zh-CN.md")"
report "the Chinese translations" "$(grep -o '<translation.*' "$source_dir"/share/translations/*_zh_CN.ts | blanks)"
report "the Chinese words in the sources" "$(cd "$source_dir" && grep -rnP '[\x{4e00}-\x{9fff}]' \
    app refresh common browser platform --include='*.cpp' --include='*.h' | grep -v '^[^:]*:[0-9]*: *//' | blanks)"

# The scripts' install hint for a user without sudo, on a system whose package lists may be
# empty: the lists first.
bare="$(mktemp -d)"
for tool in dirname dpkg-query grep; do ln -s "$(command -v "$tool")" "$bare/$tool"; done
hint="$(
    id() { echo 1000; }
    PATH="$bare" # no sudo
    source "$source_dir/scripts/lib.sh"
    ensure_packages kestrova-no-such-package 2>&1
)"
rm -r "$bare"
report "the install hint updates the package lists first" \
    "$(grep -qF 'apt-get update && apt-get install kestrova-no-such-package' <<<"$hint" || echo "$hint")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
