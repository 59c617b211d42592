# What .ci/readme-on-new-debian and .ci/workflows-on-new-debian share: the
# Debian archive that a new system comes from, its signed index and the
# cache of its packages checked against it, the making of the system and
# its start once mmdebstrap has finished it, the tree it is given, the
# step's one time limit, and the namespaces that the step and the
# system's commands run in, with the signals that end them. What keeps a
# step from trying is said by the step's cannot_run, which names the
# archive, the proxy or the cache when one of them is the cause. Sourced,
# not run.

# The main archive and the security archive of this machine's apt sources
# that apt knows to be Debian's, whatever suites they name, as "MAIN
# SECURITY", "-" for one not found; the ones named in the environment win.
# No other repository is ever carried in.
debian_mirrors() {
    # shellcheck disable=SC2016
    apt-get indextargets --format '$(ORIGIN)|$(LABEL)|$(REPO_URI)' 'Identifier: Packages' |
        awk -F '|' '$1 == "Debian" && $2 == "Debian" && !main { main = $3 }
                    $1 == "Debian" && $2 == "Debian-Security" && !security { security = $3 }
                    END { print (main ? main : "-"), (security ? security : "-") }'
}

# mmdebstrap and apt write their own files in the temporary folder, so one
# that cannot be written is named before anything is made.
check_temporary_folder() {
    local probe
    if ! probe=$(mktemp -d 2>/dev/null) || ! rmdir "$probe"; then
        cannot_run "the temporary folder ${TMPDIR:-/tmp} (TMPDIR) cannot be written: a step's tools write there"
    fi
}

# Sets and exports AVGDEV_DEBIAN_MIRROR and AVGDEV_DEBIAN_SECURITY_MIRROR:
# those of the environment, else the ones of this machine's apt lists. It
# only reads those lists, and never updates them.
choose_mirrors() {
    local main security
    read -r main security < <(debian_mirrors)
    AVGDEV_DEBIAN_MIRROR=${AVGDEV_DEBIAN_MIRROR:-${main#-}}
    AVGDEV_DEBIAN_SECURITY_MIRROR=${AVGDEV_DEBIAN_SECURITY_MIRROR:-${security#-}}
    [[ -n "$AVGDEV_DEBIAN_MIRROR" ]] ||
        cannot_run "no Debian mirror among this machine's apt lists (apt-get update may be due): name one, as in AVGDEV_DEBIAN_MIRROR=http://deb.debian.org/debian"
    # Debian testing's security suite has no index of its own, so a testing
    # machine's lists name no security archive.
    if [[ -z "$AVGDEV_DEBIAN_SECURITY_MIRROR" ]]; then
        echo "${0##*/}: no Debian security archive among this machine's apt lists, so the new systems get no security updates; AVGDEV_DEBIAN_SECURITY_MIRROR=URL names one" >&2
    fi
    export AVGDEV_DEBIAN_MIRROR AVGDEV_DEBIAN_SECURITY_MIRROR
}

# The proxy that apt and mmdebstrap take from the environment for URL,
# empty for none.
proxy_for() {
    case "$1" in
    https:*) echo "${https_proxy:-${HTTPS_PROXY:-}}" ;;
    *) echo "${http_proxy:-${HTTP_PROXY:-}}" ;;
    esac
}
# "URL through the proxy P" or "URL, with no proxy".
route_to() {
    local proxy
    proxy=$(proxy_for "$1")
    if [[ -n "$proxy" ]]; then echo "$1 through the proxy $proxy"; else echo "$1, with no proxy"; fi
}
# Whether the host and port of URL take a TCP connection within 5 s.
accepts_connections() {
    [[ "$1" =~ ^([a-z]+)://([^/@]*@)?([^/:]+)(:([0-9]+))? ]] || return 1
    local port=${BASH_REMATCH[5]}
    [[ -n "$port" ]] || if [[ "${BASH_REMATCH[1]}" == https ]]; then port=443; else port=80; fi
    # shellcheck disable=SC2016
    timeout 5 bash -c 'exec 3<>"/dev/tcp/$0/$1"' "${BASH_REMATCH[3]}" "$port" 2>/dev/null
}
# Whether the archive at URL, through its proxy, answers a request for
# SUITE's Release file within 10 s, as apt asks it.
archive_answers() {
    local answer
    answer=$(mktemp) || return 1
    timeout 10 /usr/lib/apt/apt-helper download-file "${1%/}/dists/$2/Release" "$answer" >/dev/null 2>&1
    local status=$?
    rm -f -- "$answer"
    return "$status"
}
# The archive's or the proxy's failure, in words, when the proxy named for
# URL takes no connection, the archive (with no proxy) takes none, or it
# does not answer for SUITE; nothing, and status 1, when it answers. Asked
# after a failure that the archive may have caused, before anything else
# is blamed.
archive_failing() {
    local url=$1 suite=$2 proxy
    proxy=$(proxy_for "$url")
    if ! accepts_connections "${proxy:-$url}" || ! archive_answers "$url" "$suite"; then
        network_failure "$url" ""
        return 0
    fi
    return 1
}
# Which of the proxy and the archive at URL failed, in words, with apt's
# own reason when it gave one.
network_failure() {
    local url=$1 reason=$2 proxy
    proxy=$(proxy_for "$url")
    if [[ -n "$proxy" ]] && ! accepts_connections "$proxy"; then
        echo "the proxy $proxy takes no connection, so the archive at $url was not reached${reason:+ ($reason)}"
    elif [[ -n "$proxy" ]]; then
        echo "the archive at $url failed through the proxy $proxy, which takes connections${reason:+: $reason}"
    elif ! accepts_connections "$url"; then
        echo "the archive at $url takes no connection, with no proxy${reason:+ ($reason)}"
    else
        echo "the archive at $url, with no proxy, takes connections but failed${reason:+: $reason}"
    fi
}

# AVGDEV_DEBIAN_CACHE, when set, names a folder that keeps the packages that
# the new systems download, one folder a suite, from one run to the next.
# Checked here, before anything is made: an absolute path that, once its
# symbolic links are resolved, lies where none of the step's own mounts
# hides it, with a folder for each SUITE given that the step can write.
# AVGDEV_DEBIAN_CACHE is then the resolved path.
check_cache() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    [[ "$AVGDEV_DEBIAN_CACHE" == /* && "$AVGDEV_DEBIAN_CACHE" != *[[:space:]]* ]] ||
        cannot_run "AVGDEV_DEBIAN_CACHE must be an absolute path without blanks, not '$AVGDEV_DEBIAN_CACHE'"
    local real
    if ! mkdir -p "$AVGDEV_DEBIAN_CACHE" 2>/dev/null || ! real=$(realpath -e "$AVGDEV_DEBIAN_CACHE"); then
        cannot_run "AVGDEV_DEBIAN_CACHE ($AVGDEV_DEBIAN_CACHE) cannot be made"
    fi
    [[ "$real" != *[[:space:]]* ]] || cannot_run "AVGDEV_DEBIAN_CACHE ($AVGDEV_DEBIAN_CACHE) lies in '$real', a path with blanks"
    case "$real" in
    /mnt | /mnt/* | /dev/shm | /dev/shm/* | /proc | /proc/* | /sys | /sys/*)
        cannot_run "AVGDEV_DEBIAN_CACHE ($AVGDEV_DEBIAN_CACHE) lies in $real, where the step's own mounts would hide it"
        ;;
    esac
    local suite probe
    for suite; do
        [[ ! -L "$real/$suite" ]] || cannot_run "AVGDEV_DEBIAN_CACHE's $suite ($real/$suite) is a symbolic link, not a folder of its own"
        if ! mkdir -p "$real/$suite" 2>/dev/null || ! probe=$(mktemp -p "$real/$suite" .probe.XXXXXX 2>/dev/null) ||
            ! rm -f "$probe"; then
            cannot_run "AVGDEV_DEBIAN_CACHE's folder for $suite ($real/$suite) cannot be made or written"
        fi
    done
    AVGDEV_DEBIAN_CACHE=$real
    export AVGDEV_DEBIAN_CACHE
    echo "${0##*/}: the packages of the new systems are kept in $AVGDEV_DEBIAN_CACHE for the next run"
}

# Fetches SUITE's index from the archives chosen into FOLDER, by apt with a
# configuration of its own, as mmdebstrap fetches it: each InRelease
# checked against Debian's archive keyring, each Packages file against its
# InRelease. Writes FOLDER/checksums, "FILE SHA256" a package, FILE the
# name apt gives a downloaded package; a failure names the archive and the
# proxy, and which of them failed.
fetch_index() {
    local suite=$1 folder=$2
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    [[ -r "$keyring" ]] || cannot_run "no $keyring to check Debian's index with (debian-archive-keyring)"
    mkdir -p "$folder/lists/partial" "$folder/cache/archives/partial" "$folder/parts"
    : >"$folder/status"
    sources_for "$suite" | sed "s|^deb |deb [signed-by=$keyring] |" >"$folder/sources.list"
    cat >"$folder/apt.conf" <<EOF
Dir::Etc::SourceList "$folder/sources.list";
Dir::Etc::SourceParts "$folder/parts";
Dir::Etc::Parts "$folder/parts";
Dir::Etc::PreferencesParts "$folder/parts";
Dir::State::Lists "$folder/lists";
Dir::State::status "$folder/status";
Dir::Cache "$folder/cache";
APT::Architecture "amd64";
APT::Architectures { "amd64"; };
Acquire::Languages "none";
EOF
    local source name missing=''
    # apt-get update ends with 0 when it reached nothing, but for
    # --error-on=any (apt 1.9.11 on).
    local updated=yes
    APT_CONFIG=$folder/apt.conf apt-get -q update --error-on=any </dev/null >"$folder/update.log" 2>&1 || updated=''
    while read -r _ _ _ source _; do
        name=$(compgen -G "$folder/lists/*_dists_${source}_main_binary-amd64_Packages*" | head -n 1 || true)
        [[ -n "$name" ]] || missing+=" $source"
    done <"$folder/sources.list"
    if [[ -n "$missing" || -z "$updated" ]]; then
        sed 's/^/    /' "$folder/update.log" >&2
        local reason
        reason=$(grep -m 1 -E '^(E: |  )' "$folder/update.log" | sed 's/^ *//; s/^E: //' || true)
        cannot_run "no signed index of Debian ${missing:-$suite}: $(network_failure "$AVGDEV_DEBIAN_MIRROR" "$reason")"
    fi
    local file
    for file in "$folder"/lists/*_binary-amd64_Packages*; do
        /usr/lib/apt/apt-helper cat-file "$file"
    done | package_checksums >"$folder/checksums"
}
# From Packages paragraphs on standard input, "FILE SHA256" a package, FILE
# as apt names the package it downloads: NAME_VERSION_ARCHITECTURE.deb,
# with the version's colon written %3a.
package_checksums() {
    awk '/^Package: / { name = $2 } /^Version: / { version = $2 } /^Architecture: / { architecture = $2 }
         /^SHA256: / { sha = $2 }
         /^$/ { if (name != "") { gsub(/:/, "%3a", version); print name "_" version "_" architecture ".deb", sha }
                name = version = architecture = sha = "" }
         END { if (name != "") { gsub(/:/, "%3a", version); print name "_" version "_" architecture ".deb", sha } }'
}

# The packages of FOLDER with their SHA256, as "SHA256<TAB>NAME" lines:
# only files named as apt names a package it downloads (no blank, no
# backslash, so sha256sum writes each name as it is), and each name read
# from its place in sha256sum's line, after the 64 hex digits and two
# characters; any other file is no package of the cache's.
package_sums() {
    (cd "$1" && find . -maxdepth 1 -name '*.deb' -type f -printf '%f\0' |
        LC_ALL=C grep -z -E '^[a-z0-9][a-z0-9+.-]*_[A-Za-z0-9.+~%-]+_[a-z0-9-]+\.deb$' | xargs -0 -r sha256sum) |
        LC_ALL=C awk '{ print substr($0, 1, 64) "\t" substr($0, 67) }'
}

# The cached packages of FOLDER, each against CHECKSUMS: one whose SHA256
# is not the index's is removed, said in one line, and fetched again by
# the system; the paths of those that match are written to LIST, NUL
# ended; one the index does not name (a version the archive no longer
# serves) is left, unused. A copy that a run ended while making is named
# .NAME.XXXXXX.partial, never NAME, and is removed once an hour old.
check_cached_packages() {
    local checksums=$1 cached=$2 list=$3
    find "$cached" -maxdepth 1 -name '.*.partial' -type f -mmin +60 -delete
    local verdict name
    : >"$list"
    while IFS=$'\t' read -r verdict name; do
        case "$verdict" in
        good) printf '%s\0' "$cached/$name" >>"$list" ;;
        bad)
            echo "${0##*/}: the cached $name is not the archive's (its SHA256 is not the signed index's): removed, to be fetched again"
            rm -f -- "$cached/$name"
            ;;
        esac
    done < <(package_sums "$cached" |
        awk -F '\t' 'NR == FNR { split($0, field, " "); wanted[field[1]] = field[2]; next }
             { if (!($2 in wanted)) print "unknown\t" $2; else if (wanted[$2] == $1) print "good\t" $2; else print "bad\t" $2 }' \
            "$checksums" -)
}

# Keeps the packages of FOLDER (a system's /var/cache/apt/archives) in the
# cache of SUITE that it lacks, each only when its SHA256 is the index's
# in CHECKSUMS, each copied under a name of its own and then renamed, so
# that the cache never holds part of a package under a package's name. A
# cache that cannot take one (a full disk) is said in one line, and the
# step goes on.
keep_packages() {
    local suite=$1 folder=$2 checksums=$3
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    local cache=$AVGDEV_DEBIAN_CACHE/$suite kept=0 name partial='' error=$folder.error refused=''
    # The list is read to its end, so that nothing still reads the system
    # when the step takes it down.
    while IFS=$'\t' read -r _ name; do
        [[ -z "$refused" && ! -e "$cache/$name" ]] || continue
        if partial=$(mktemp -p "$cache" ".$name.XXXXXX.partial" 2>"$error") && cp -- "$folder/$name" "$partial" 2>"$error" &&
            mv -T -- "$partial" "$cache/$name" 2>"$error"; then
            kept=$((kept + 1))
        else
            [[ -z "$partial" ]] || rm -f -- "$partial"
            refused=$name
            echo "${0##*/}: the cache $cache cannot keep $name, and keeps no more of this system's: $(cat "$error")" >&2
        fi
    done < <(package_sums "$folder" |
        awk -F '\t' 'NR == FNR { split($0, field, " "); wanted[field[1]] = field[2]; next } wanted[$2] == $1 { print "good\t" $2 }' \
            "$checksums" -)
    echo "${0##*/}: $kept new packages of Debian $suite kept in $cache"
}

# mmdebstrap's options for the cache of SUITE, one a line: the verified
# packages (LIST) copied in before apt runs, and every package moved out
# to FOLDER at the end of the customize hooks, before mmdebstrap empties
# apt's cache; these must follow every other customize hook.
cache_first_options() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    # shellcheck disable=SC2016
    printf '%s\n' --skip=download/empty --skip=essential/unlink \
        '--setup-hook=mkdir -p "$1/var/cache/apt/archives" && xargs -0 -r cp -t "$1/var/cache/apt/archives/" <"$NEW_DEBIAN_CACHED"'
}
cache_last_options() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    # shellcheck disable=SC2016
    printf '%s\n' '--customize-hook=mkdir -p "$NEW_DEBIAN_PACKAGES" && find "$1/var/cache/apt/archives" -maxdepth 1 -name "*.deb" -type f -exec mv -t "$NEW_DEBIAN_PACKAGES" {} +'
}

# mmdebstrap's sources for SUITE, from the mirrors chosen.
sources_for() {
    local suite=$1
    echo "deb $AVGDEV_DEBIAN_MIRROR $suite main"
    echo "deb $AVGDEV_DEBIAN_MIRROR $suite-updates main"
    if [[ -n "$AVGDEV_DEBIAN_SECURITY_MIRROR" ]]; then
        echo "deb $AVGDEV_DEBIAN_SECURITY_MIRROR $suite-security main"
    fi
}

# The tree as git sees it, into the tar archive FILE: tracked files, and
# untracked ones that it does not ignore, so no build folder of this
# machine's; with --with-git, the repository too, for what needs git's
# record, such as the source archive. As root in a clone of another
# user's, git asks to be told that the tree is safe; it is the one the
# step came from.
archive_tree() {
    local tree=$1 archive=$2 names=() name
    git -c safe.directory="$tree" -C "$tree" ls-files -z --cached --others --exclude-standard >"$archive.files" ||
        cannot_run "git cannot list the files of $tree"
    while IFS= read -r -d '' name; do
        [[ -e "$tree/$name" || -L "$tree/$name" ]] && names+=("$name")
    done <"$archive.files"
    [[ "${3:-}" != --with-git ]] || names+=(.git)
    printf '%s\0' "${names[@]}" | tar -C "$tree" --null --files-from=- -cf "$archive"
}

# The proxies that this machine names reach every command in a system.
proxy_variables=(http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY)

# The step's one time limit: SECONDS from the variable NAME, or DEFAULT,
# from now, for everything that follows, the systems' making included.
set_time_limit() {
    local name=$1 default=$2
    STEP_TIMEOUT=${!name:-$default}
    [[ "$STEP_TIMEOUT" =~ ^[1-9][0-9]*$ ]] || cannot_run "$name is '$STEP_TIMEOUT', not a number of seconds"
    STEP_TIMEOUT_NAME=$name
    STEP_DEADLINE=$((EPOCHSECONDS + STEP_TIMEOUT))
    export STEP_TIMEOUT STEP_TIMEOUT_NAME STEP_DEADLINE
}

# The step's first line: its time limit. A standard output that cannot
# be written (a full disk, or closed) would end the step's first echo
# under set -e with 1, the status of what it tries failing; it is named
# here, before anything is made, with 2.
say_start() {
    printf '%s: started, its time limit %s s (%s)\n' "${0##*/}" "$STEP_TIMEOUT" "$STEP_TIMEOUT_NAME" 2>/dev/null ||
        cannot_run "its standard output cannot be written (a full disk, or closed)"
}

# What the step is doing, as KIND and words, for the time limit to name:
# KIND archive is work with the archive for the SUITE given third, which
# is asked whether it answers; readme and readme-line are README's
# commands, which the README step names itself.
doing() {
    printf '%s\t%s\t%s\n' "$1" "$2" "${3:-}" >"$folder/doing"
}

# Waits for the process WORKER, started in the background, until it ends
# or the step's time runs out, and ends with its status; when the time
# runs out first, names what was being done and ends with 2, unless the
# step's own timed_out, given the kind and the words, names it and ends
# first. This is the namespace's first process, so its end ends every
# process that the worker started.
within_time_limit() {
    local worker=$1 remaining=$((STEP_DEADLINE - EPOCHSECONDS))
    sleep "$((remaining > 0 ? remaining : 0))" &
    local timer=$! ended status=0
    wait -n -p ended "$worker" "$timer" || status=$?
    if [[ "$ended" == "$worker" ]]; then
        kill "$timer" 2>/dev/null || true
        exit "$status"
    fi
    local kind='' what='making nothing yet' suite='' failing
    [[ ! -f "$folder/doing" ]] || IFS=$'\t' read -r kind what suite <"$folder/doing"
    timed_out "$kind" "$what"
    local said="ran past its time limit of $STEP_TIMEOUT s ($STEP_TIMEOUT_NAME) while $what"
    if [[ "$kind" == archive ]]; then
        if failing=$(archive_failing "$AVGDEV_DEBIAN_MIRROR" "$suite"); then
            said+=": $failing"
        else
            said+="; the archive answers, so the time went in the work itself"
        fi
    fi
    cannot_run "$said"
}

# Makes the minimal Debian SUITE at ROOT with mmdebstrap, with the
# packages named after it, from the archives chosen, with the verified
# cache (LIST, from check_cached_packages) copied in and every package it
# downloaded left in PACKAGES; the step waits for it in the background, so
# that a signal reaches the trap at once.
make_system() {
    local suite=$1 system=$2 list=$3 packages=$4
    shift 4
    local sources cache_first cache_last include=''
    mapfile -t sources < <(sources_for "$suite")
    mapfile -t cache_first < <(cache_first_options)
    mapfile -t cache_last < <(cache_last_options)
    (($# == 0)) || include=--include=$(IFS=,; echo "$*")
    doing archive "making Debian $suite with mmdebstrap from $(route_to "$AVGDEV_DEBIAN_MIRROR")" "$suite"
    echo "== a minimal Debian $suite, from: ${sources[*]}"
    local status=0
    NEW_DEBIAN_CACHED=$list NEW_DEBIAN_PACKAGES=$packages TMPDIR=${system%/*} mmdebstrap --variant=minbase --mode=root \
        ${include:+"$include"} "${cache_first[@]}" "${cache_last[@]}" "$suite" "$system" "${sources[@]}" </dev/null &
    wait "$!" || status=$?
    ((status == 0)) && return 0
    local failing
    if failing=$(archive_failing "$AVGDEV_DEBIAN_MIRROR" "$suite"); then
        cannot_run "mmdebstrap could not make Debian $suite (status $status): $failing"
    fi
    cannot_run "mmdebstrap could not make Debian $suite from $(route_to "$AVGDEV_DEBIAN_MIRROR"), which answers (status $status); its messages are above"
}

# The finished system at $1 made ready to run in, as a container starts
# one: root set to it, proxies to the proxy settings as VARIABLE=VALUE; a
# /dev/pts of its own, as a login's (its terminals the user's, with group
# tty), with /dev/ptmx its own; a tmpfs on /dev/shm; sysfs, read-only.
# All in the step's namespace, gone with it.
start_system() {
    root=$1
    proxies=()
    local variable
    for variable in "${proxy_variables[@]}"; do
        [[ -z "${!variable:-}" ]] || proxies+=("$variable=${!variable}")
    done
    mount -t devpts -o newinstance,gid=5,mode=620,ptmxmode=666 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mount -t sysfs -o ro sysfs "$root/sys"
}

# Runs chroot with the arguments given, for the system at $root, in a PID
# namespace of its own with its own /proc, whose first process gets SIGKILL
# when the caller ends: nothing started in the system outlives the step
# function that started it, whatever ends it.
in_system() {
    setpriv --pdeathsig KILL -- unshare --pid --fork --kill-child --mount --propagation private \
        --mount-proc="$root/proc" -- chroot "$@"
}

# The mount and PID namespace that a step works in, with private mounts.
namespace_command=(unshare --mount --propagation private --pid --fork --kill-child --mount-proc)

# Every signal whose default is to end a program, but SIGKILL, which no
# trap takes.
ending_signals=(HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS)

# Runs the command given as the first process of a namespace of its own,
# and ends with its status. unshare blocks the signals that it would pass
# on while it waits, so this process, outside, takes them: each of
# ending_signals to it or to its group (bash would ignore SIGQUIT without
# a trap) ends unshare, and through --kill-child the namespace and
# everything in it, at once; then this process ends with 128 and the
# signal's number. The command says on a pipe that it ended by itself
# (ended_by_itself, at its exit), which a SIGKILL, as from the OOM killer,
# keeps it from saying.
run_in_namespace() {
    exec {report}<> <(:)
    export STEP_REPORT_FD=$report
    # unshare gets SIGKILL if this process is killed, and --kill-child
    # passes it on to the namespace.
    setpriv --pdeathsig KILL -- "${namespace_command[@]}" -- "$@" &
    namespace=$!
    local signal
    for signal in "${ending_signals[@]}"; do
        # shellcheck disable=SC2064
        trap "stop_namespace SIG$signal $((128 + $(kill -l "$signal")))" "$signal"
    done
    local status=0 first
    wait "$namespace" || status=$?
    echo "nothing" >&"$report"
    read -r first <&"$report"
    if [[ "$first" != ended-by-itself ]]; then
        echo "${0##*/}: ended: its first process in the namespace was killed (status $status), and the kernel ended the rest" >&2
        exit 137
    fi
    exit "$status"
}
stop_namespace() {
    kill -KILL "$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
    echo "${0##*/}: stopped by $1" >&2
    exit "$2"
}
# In the namespace's first process: says, at its exit, that it ended by
# itself.
ended_by_itself() {
    trap 'echo ended-by-itself >&"$STEP_REPORT_FD"' EXIT
}
