#!/usr/bin/env bash
# The bash completion of tavelsetup, run as bash runs it: for each line of the
# table, COMP_WORDS as bash splits that line (at blanks and at the characters
# of COMP_WORDBREAKS, quotes kept), COMP_CWORD, COMP_LINE and COMP_POINT are
# set, the completion function runs, and COMPREPLY (sorted) and the compopt
# options it asked for are compared with the table.
# Usage: completion_test.sh COMPLETION_FILE TAVELSETUP
set -u
completion=$(realpath "$1")
program=$(realpath "$2")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/work" "$scratch/home"
cd "$scratch/work" || exit 1
touch "my profile.txt" plain.txt "it's.txt" a:b.txt x=y.txt 'q"uote.txt' 'back\slash.txt' \
  '*star.txt' .hidden
mkdir -p "my dir" sub/inner -- --odd
touch sub/file.txt "$scratch/home/homefile.txt"
HOME=$scratch/home

# shellcheck source=/dev/null
source "$completion" || exit 1
declare -F _tavelsetup >/dev/null || { echo "FAIL: $completion defines no _tavelsetup"; exit 1; }
[[ $(complete -p tavelsetup) == *"-F _tavelsetup tavelsetup" ]] || {
  echo "FAIL: $completion does not register _tavelsetup for tavelsetup"
  exit 1
}

# compopt only works while bash completes; here it notes what was asked.
compopt() { asked+="${asked:+ }$2"; }

every_file='*star.txt|--odd|.hidden|a:b.txt|back\slash.txt|it'"'"'s.txt|my dir|my profile.txt|plain.txt|q"uote.txt|sub|x=y.txt'
every_dir='--odd|my dir|sub'
every_option='-h|-V|--help|--version|--check|--dump|--load=|--export=|--utf8|--import|--titles=|--update|--dry-run|--diff|--fields=|--raw|--export-areas|--compare|--get=|--set=|--delete-area=|--areas|--edit|--restore|--color='

failures=0
count=0
# expect LINE WORDS REPLIES OPTIONS [POINT CWORD]: WORDS and REPLIES separated
# by "|"; the cursor at the end of LINE, in the last word, unless POINT and
# CWORD say otherwise.
expect() {
  local line=$1 replies=$3 options=$4 got
  local -a words
  IFS='|' read -r -a words <<<"$2"
  [[ $2 == *'|' ]] && words+=("")
  COMP_LINE=$line
  COMP_POINT=${5:-${#line}}
  COMP_CWORD=${6:-$((${#words[@]} - 1))}
  COMP_WORDS=("${words[@]}")
  COMPREPLY=()
  asked=
  _tavelsetup
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
  local want
  want=$(tr '|' '\n' <<<"$replies" | LC_ALL=C sort | paste -sd '|')
  ((count++))
  if [[ $got != "$want" || $asked != "$options" ]]; then
    printf 'FAIL: %s\n  replies: [%s]\n  wanted:  [%s]\n  compopt: [%s], wanted [%s]\n' \
      "$line" "$got" "$want" "$asked" "$options"
    ((failures++))
  fi
}

# Options; one that takes a file is offered with its "=" and no blank after.
expect 'tavelsetup --ch' 'tavelsetup|--ch' '--check' ''
expect 'tavelsetup --lo' 'tavelsetup|--lo' '--load=' 'nospace'
expect 'tavelsetup --utf8 --lo' 'tavelsetup|--utf8|--lo' '--load=' 'nospace'
expect 'tavelsetup --utf8 --ex' 'tavelsetup|--utf8|--ex' '--export=|--export-areas' ''
# A prefix of several options offers each, in full.
expect 'tavelsetup --utf8 --e' 'tavelsetup|--utf8|--e' '--export=|--export-areas|--edit' ''
expect 'tavelsetup --' 'tavelsetup|--' '--help|--version|--check|--dump|--load=|--export=|--utf8|--import|--titles=|--update|--dry-run|--diff|--fields=|--raw|--export-areas|--compare|--get=|--set=|--delete-area=|--areas|--edit|--restore|--color=' ''
expect 'tavelsetup -' 'tavelsetup|-' "$every_option" ''
expect 'tavelsetup --check=' 'tavelsetup|--check|=' '' ''
# The kinds of --import=, then the file after "KIND:".
expect 'tavelsetup --import=' 'tavelsetup|--import|=' 'folder.fd:|messages.ra:|areas.bbs:|na:|fidoconfig:' 'nospace'
expect 'tavelsetup --imp=fi' 'tavelsetup|--imp|=|fi' 'fidoconfig:' 'nospace'
expect 'tavelsetup --import=bogus' 'tavelsetup|--import|=|bogus' '' ''
expect 'tavelsetup --import=fidoconfig:my\ p' 'tavelsetup|--import|=|fidoconfig|:|my\ p' 'my profile.txt' filenames
expect 'tavelsetup --import=areas.bbs:sub/f' 'tavelsetup|--import|=|areas.bbs|:|sub/f' 'sub/file.txt' filenames
# The cursor inside the line: the word up to the cursor counts.
expect 'tavelsetup --ch sub' 'tavelsetup|--ch|sub' '--check' '' 15 1

# A file in both forms, the option cut short too, blanks and quotes in the word.
expect 'tavelsetup --export=my\ prof' 'tavelsetup|--export|=|my\ prof' 'my profile.txt' filenames
expect 'tavelsetup --export my\ prof' 'tavelsetup|--export|my\ prof' 'my profile.txt' filenames
expect 'tavelsetup --export "my prof' 'tavelsetup|--export|"my prof' 'my profile.txt' filenames
expect "tavelsetup --export='my prof" "tavelsetup|--export|=|'my prof" 'my profile.txt' filenames
expect 'tavelsetup --check --loa=my\ p' 'tavelsetup|--check|--loa|=|my\ p' 'my profile.txt' filenames
expect 'tavelsetup --loa pl' 'tavelsetup|--loa|pl' 'plain.txt' filenames
expect 'tavelsetup --load=' 'tavelsetup|--load|=' "$every_file" filenames
expect 'tavelsetup --load ' 'tavelsetup|--load|' "$every_file" filenames
expect 'tavelsetup --load sub/' 'tavelsetup|--load|sub/' 'sub/file.txt|sub/inner' filenames
# Quotes and backslashes in the name itself.
expect "tavelsetup --export it\\'s" "tavelsetup|--export|it\\'s" "it's.txt" filenames
expect "tavelsetup --export=\"it's" "tavelsetup|--export|=|\"it's" "it's.txt" filenames
expect 'tavelsetup --load q\"' 'tavelsetup|--load|q\"' 'q"uote.txt' filenames
expect 'tavelsetup --load "q\"' 'tavelsetup|--load|"q\"' 'q"uote.txt' filenames
expect 'tavelsetup --load back\\' 'tavelsetup|--load|back\\' 'back\slash.txt' filenames
expect 'tavelsetup --load \*' 'tavelsetup|--load|\*' '*star.txt' filenames
expect 'tavelsetup --load ~/ho' 'tavelsetup|--load|~/ho' '~/homefile.txt' filenames
# "=" and ":" in a name: readline replaces only the piece after the last one.
expect 'tavelsetup --export=a:' 'tavelsetup|--export|=|a|:' 'b.txt' filenames
expect 'tavelsetup --export=a:b' 'tavelsetup|--export|=|a|:|b' 'b.txt' filenames
expect 'tavelsetup --export x=' 'tavelsetup|--export|x|=' 'y.txt' filenames
expect 'tavelsetup --export="a:' 'tavelsetup|--export|=|"a:' 'a:b.txt' filenames
# The word after a file option is its file, whatever it looks like.
expect 'tavelsetup --load --o' 'tavelsetup|--load|--o' '--odd' filenames
expect 'tavelsetup --load -- s' 'tavelsetup|--load|--|s' 'sub' filenames

# The kinds of --import, then the file after the kind; OTHER of --diff; the
# words of --color.
expect 'tavelsetup --imp=a' 'tavelsetup|--imp|=|a' 'areas.bbs:' nospace
expect 'tavelsetup --import=areas.bbs:' 'tavelsetup|--import|=|areas.bbs|:' "$every_file" filenames
expect 'tavelsetup --import=areas.bbs:my\ p' 'tavelsetup|--import|=|areas.bbs|:|my\ p' 'my profile.txt' filenames
expect 'tavelsetup --import=na:sub/' 'tavelsetup|--import|=|na|:|sub/' 'sub/file.txt|sub/inner' filenames
expect 'tavelsetup --diff=' 'tavelsetup|--diff|=' "$every_file" filenames
expect 'tavelsetup --diff=my' 'tavelsetup|--diff|=|my' 'my dir|my profile.txt' filenames
expect 'tavelsetup --color=a' 'tavelsetup|--color|=|a' 'auto|always' nospace
expect 'tavelsetup --co' 'tavelsetup|--co' '--compare|--color=' ''
expect 'tavelsetup --col' 'tavelsetup|--col' '--color=' nospace

# DIRECTORY: directories only, also after "--" and after a file option's file.
expect 'tavelsetup my' 'tavelsetup|my' 'my dir' filenames
expect 'tavelsetup "my' 'tavelsetup|"my' 'my dir' filenames
expect 'tavelsetup my\ d' 'tavelsetup|my\ d' 'my dir' filenames
expect 'tavelsetup ' 'tavelsetup|' "$every_dir" filenames
expect 'tavelsetup sub/' 'tavelsetup|sub/' 'sub/inner' filenames
expect 'tavelsetup --check pl' 'tavelsetup|--check|pl' '' filenames
expect 'tavelsetup -- --o' 'tavelsetup|--|--o' '--odd' filenames
expect 'tavelsetup --check -- -' 'tavelsetup|--check|--|-' '--odd' filenames
expect 'tavelsetup --load x --o' 'tavelsetup|--load|x|--o' '' ''
expect 'tavelsetup --export=plain.txt s' 'tavelsetup|--export|=|plain.txt|s' 'sub' filenames

# Field names from the program's catalogue, tags from the areas of the pair
# named on the line; --set's names end in "=", a name to go on in "[" or ".".
pair=$scratch/pair
mkdir -p "$pair"
"$program" --set='area[+].Kind=EchoMail' --set='area[-1].Tag=FIDO.SYSOP' \
  --set='area[+].Kind=EchoMail' --set='area[-1].Tag=FIDO.NET' "$pair" >/dev/null 2>&1
PATH=$(dirname "$program"):$PATH
expect 'tavelsetup --get=Sy' 'tavelsetup|--get|=|Sy' 'SysOp' ''
expect 'tavelsetup --set=Sy' 'tavelsetup|--set|=|Sy' 'SysOp=' 'nospace'
expect 'tavelsetup --get=Domains[3]' 'tavelsetup|--get|=|Domains[3]' 'Domains[3].zone|Domains[3].name' ''
expect 'tavelsetup --get=Akas[1' 'tavelsetup|--get|=|Akas[1' 'Akas[1]' ''
expect 'tavelsetup --get=ar' 'tavelsetup|--get|=|ar' 'area[' 'nospace'
expect "tavelsetup $pair --set=area[" "tavelsetup|$pair|--set|=|area[" 'area[FIDO.SYSOP].|area[FIDO.NET].|area[+].' 'nospace'
expect "tavelsetup $pair --get=area[" "tavelsetup|$pair|--get|=|area[" 'area[FIDO.SYSOP].|area[FIDO.NET].' 'nospace'
expect 'tavelsetup --set=area[FIDO.NET].O' 'tavelsetup|--set|=|area[FIDO.NET].O' 'area[FIDO.NET].OriginNumber=' 'nospace'
expect "tavelsetup $pair --delete-area=FIDO." "tavelsetup|$pair|--delete-area|=|FIDO." 'FIDO.SYSOP|FIDO.NET' ''
expect 'tavelsetup --get=Nothing' 'tavelsetup|--get|=|Nothing' '' ''

# A COMP_WORDBREAKS without ":" or without "=" and ":": readline's piece is
# then longer, and so is each name offered.
COMP_WORDBREAKS=${COMP_WORDBREAKS//:/}
expect 'tavelsetup --export=a:' 'tavelsetup|--export|=|a:' 'a:b.txt' filenames
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
expect 'tavelsetup --import=areas.bbs:p' 'tavelsetup|--import=areas.bbs:p' '--import=areas.bbs:plain.txt' filenames
expect 'tavelsetup --import=mes' 'tavelsetup|--import=mes' '--import=messages.ra:' nospace
expect 'tavelsetup --export=a:' 'tavelsetup|--export=a:' '--export=a:b.txt' filenames
expect 'tavelsetup --loa=my\ p' 'tavelsetup|--loa=my\ p' '--loa=my profile.txt' filenames

# The completion knows every long option of --help, and which take a file.
help_longs=$("$program" --help | sed -n 's/^  *\(-[A-Za-z], \)\{0,1\}\(--[a-z0-9-]*\(=FILE\|=WHEN\)\{0,1\}\).*/\2/p' |
  paste -sd ' ')
((count++))
if [[ -z $help_longs || $help_longs != "${_tavelsetup_longs[*]}" ]]; then
  printf 'FAIL: --help lists [%s], the completion [%s]\n' "$help_longs" "${_tavelsetup_longs[*]}"
  ((failures++))
fi

echo "$((count - failures)) passed, $failures failed"
((failures == 0))
