# What .ci/readme-on-new-debian and .ci/workflows-on-new-debian share: the
# Debian archive that a new system comes from and the cache of its
# packages, the tree it is given, and the namespaces that the step and the
# system's commands run in. Sourced, not run.

# The main archive and the security archive of this machine's apt sources
# that apt knows to be Debian's, whatever suites they name, as "MAIN
# SECURITY", "-" for one not found; the ones named in the environment win.
# No other repository is ever carried in.
debian_mirrors() {
    apt-get indextargets --format '$(ORIGIN)|$(LABEL)|$(REPO_URI)' 'Identifier: Packages' |
        awk -F '|' '$1 == "Debian" && $2 == "Debian" && !main { main = $3 }
                    $1 == "Debian" && $2 == "Debian-Security" && !security { security = $3 }
                    END { print (main ? main : "-"), (security ? security : "-") }'
}

# mmdebstrap and apt write their own files in the temporary folder, so one
# that cannot be written is named before anything is made.
check_temporary_folder() {
    local probe
    probe=$(mktemp -d 2>/dev/null) && rmdir "$probe" ||
        cannot_run "the temporary folder ${TMPDIR:-/tmp} (TMPDIR) cannot be written: a step's tools write there"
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

# AVGDEV_DEBIAN_CACHE, when set, names a folder that keeps the packages that
# the new systems download, one folder a suite, from one run to the next:
# they are copied into a system before apt runs there, and the system's
# packages copied back at its end, as mmdebstrap's manual shows. apt checks
# each against the archive's signed index before it uses it, so a cached
# package is the archive's own; a slow archive then serves only its
# indexes. It must be a folder that the step's own mounts do not hide.
check_cache() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    [[ "$AVGDEV_DEBIAN_CACHE" == /* && "$AVGDEV_DEBIAN_CACHE" != *[[:space:]]* ]] ||
        cannot_run "AVGDEV_DEBIAN_CACHE must be an absolute path without blanks, not '$AVGDEV_DEBIAN_CACHE'"
    case "$AVGDEV_DEBIAN_CACHE" in
    /mnt | /mnt/* | /dev/shm | /dev/shm/* | /proc/* | /sys/*)
        cannot_run "AVGDEV_DEBIAN_CACHE ($AVGDEV_DEBIAN_CACHE) lies where the step's own mounts would hide it"
        ;;
    esac
    mkdir -p "$AVGDEV_DEBIAN_CACHE" && [[ -w "$AVGDEV_DEBIAN_CACHE" ]] ||
        cannot_run "AVGDEV_DEBIAN_CACHE ($AVGDEV_DEBIAN_CACHE) cannot be made or written"
    echo "${0##*/}: the packages of the new systems are kept in $AVGDEV_DEBIAN_CACHE for the next run"
}
# mmdebstrap's options for the cache of SUITE, one a line: the first, and
# the last, which copies the packages back and so must follow every other
# customize hook.
cache_first_options() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    mkdir -p "$AVGDEV_DEBIAN_CACHE/$1"
    printf '%s\n' --skip=download/empty --skip=essential/unlink \
        '--setup-hook=mkdir -p "$1/var/cache/apt/archives"' \
        "--setup-hook=sync-in $AVGDEV_DEBIAN_CACHE/$1 /var/cache/apt/archives/"
}
cache_last_options() {
    [[ -n "${AVGDEV_DEBIAN_CACHE:-}" ]] || return 0
    printf '%s\n' "--customize-hook=sync-out /var/cache/apt/archives $AVGDEV_DEBIAN_CACHE/$1"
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

# The start of a step's hook in mmdebstrap's customize hook, for the new
# system at $1 (with /proc, /sys and /dev mounted): sets root to it and
# proxies to the proxy settings as VARIABLE=VALUE, and mounts a /dev/pts
# of the system's own, taken down when the hook ends, before mmdebstrap
# takes its own down. mmdebstrap's gives every new terminal to user 5, so
# no other user may open the one it asked for; a login's gives it to its
# user, with group tty, as this one does.
enter_system() {
    root=$1
    proxies=()
    local variable
    for variable in "${proxy_variables[@]}"; do
        [[ -z "${!variable:-}" ]] || proxies+=("$variable=${!variable}")
    done
    mount -t devpts -o newinstance,gid=5,mode=620,ptmxmode=666 devpts "$root/dev/pts"
    trap 'umount "$root/dev/pts"' EXIT
}

# Runs chroot with the arguments given, for the system at $root, in a PID
# namespace of its own with its own /proc, whose first process gets SIGKILL
# when the caller ends: nothing started in the system outlives the hook
# that started it, whatever ends the hook.
in_system() {
    setpriv --pdeathsig KILL -- unshare --pid --fork --kill-child --mount --propagation private \
        --mount-proc="$root/proc" -- chroot "$@"
}

# The mount and PID namespace that a step works in, with private mounts.
namespace_command=(unshare --mount --propagation private --pid --fork --kill-child --mount-proc)

# Runs the command given as the first process of a namespace of its own,
# and ends with its status. unshare blocks the signals that it would pass
# on while it waits, so this process, outside, takes them: a signal to it
# or to its group ends unshare, and through --kill-child the namespace and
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
    trap 'stop_namespace SIGINT 130' INT
    trap 'stop_namespace SIGTERM 143' TERM
    trap 'stop_namespace SIGHUP 129' HUP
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
