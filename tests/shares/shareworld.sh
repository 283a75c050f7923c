#!/bin/sh
# Runs a test program on real shared folders, made for it here and taken down again at the end:
#
# - a Samba server (smbd on 127.0.0.1, on a free port, with its configuration, state and log in a
#   temporary folder, one share and one Samba user of its own), mounted twice through FUSE with
#   smbnetfs, each mount with a home and client configuration of its own;
# - an SSH server (sshd on 127.0.0.1, on a free port, with its own host key, configuration and an
#   authorized key made here), one folder mounted twice with sshfs;
# - a folder on the local disk that two accounts made here share through a group (setgid, 2770).
#
# Each pair of mounts stands for two machines on one file server. What could be made is exported
# to the program; for what could not, the reason is:
#   KODESKRIN_SHARES_ROOT               the temporary folder of it all (others may pass through it)
#   KODESKRIN_SMB_A, KODESKRIN_SMB_B    the Samba share through the first and the second mount
#   KODESKRIN_SSH_A, KODESKRIN_SSH_B    the SSH folder through the first and the second mount
#   KODESKRIN_GROUP_FOLDER              the group's folder; KODESKRIN_GROUP_NAME its group,
#   KODESKRIN_GROUP_USERS               and the two accounts, "first second"
#   KODESKRIN_SMB_MISSING, KODESKRIN_SSH_MISSING, KODESKRIN_GROUP_MISSING   why one is not there
# Files written through one mount are seen through the other at once: the FUSE caches of names and
# attributes are off (entry_timeout, negative_timeout, attr_timeout 0) and so is sshfs's own
# directory cache (dir_cache=no). Without that a reader sees a replaced file with the old size for
# up to a second (a cut-off read) and a new file only after up to 20 seconds.
#
#   shareworld.sh PROGRAM [ARGUMENTS...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/kodeskrin-deling.XXXXXX") || exit 1
# The accounts of the group folder and the servers' account pass through it.
chmod 711 "$root"
tag=$$
server_user="ksk-tjener-$tag"
group_name="ksk-gruppe-$tag"
first_user="ksk-ola-$tag"
second_user="ksk-kari-$tag"
made_users=""
made_group=""
pids=""      # the servers and FUSE daemons started here
mounts=""    # the mount points made here

log() { printf '%s\n' "shareworld: $*" >&2; }

cleanup() {
    for mount in $mounts; do
        if mountpoint -q "$mount"; then
            fusermount -u "$mount" 2>/dev/null || fusermount3 -u "$mount" 2>/dev/null ||
                fusermount -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null
        fi
    done
    # Each server and FUSE daemon runs as a process group of its own (setsid).
    for pid in $pids; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
    done
    for pid in $pids; do
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
    done
    for user in $made_users; do
        # A test that broke off may leave a process of the account behind (a stopped one, even).
        for pid in $(ps -o pid= -u "$user" 2>/dev/null); do
            kill -KILL "$pid" 2>/dev/null
        done
        userdel "$user" 2>/dev/null || log "could not remove the account $user"
    done
    [ -n "$made_group" ] && { groupdel "$made_group" 2>/dev/null || log "could not remove the group $made_group"; }
    for mount in $mounts; do
        mountpoint -q "$mount" && { log "$mount is still mounted; $root is left as it is"; return; }
    done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until something listens on 127.0.0.1:$1, while process $2 lives; 10 seconds at most.
wait_for_port() {
    tries=0
    until ss -Hltn "sport = :$1" 2>/dev/null | grep -q "127.0.0.1:$1"; do
        tries=$((tries + 1))
        { [ "$tries" -gt 100 ] || ! kill -0 "$2" 2>/dev/null; } && return 1
        sleep 0.1
    done
}

# Waits until the folder $1 can be listed, while process $2 lives; 10 seconds at most.
wait_for_folder() {
    tries=0
    until ls "$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        { [ "$tries" -gt 100 ] || ! kill -0 "$2" 2>/dev/null; } && return 1
        sleep 0.1
    done
}

# Whether a file written through folder $1 is read back through folder $2 at once.
same_files() {
    printf 'prøve %s\n' "$3" >"$1/.prove-$3" 2>/dev/null &&
        [ "$(cat "$2/.prove-$3" 2>/dev/null)" = "prøve $3" ] &&
        rm -f "$2/.prove-$3"
}

# The last line a log holds, as the reason something did not come up.
last_words() { tail -n 3 "$1" 2>/dev/null | tr '\n' ' '; }

missing() {
    for command in "$@"; do
        command -v "$command" >/dev/null 2>&1 || { printf '%s' "$command"; return 0; }
    done
    return 1
}

fuse_missing() {
    [ -c /dev/fuse ] || { echo "there is no FUSE device (/dev/fuse)"; return 0; }
    (: </dev/fuse) 2>/dev/null || { echo "the FUSE device /dev/fuse cannot be opened"; return 0; }
    return 1
}

# The account the servers serve as, for Samba and SSH alike.
make_server_user() {
    [ -n "${server_user_made-}" ] && return 0
    mkdir -p "$root/tjener"
    useradd -M -N -d "$root/tjener" -s /usr/sbin/nologin -p '*' "$server_user" 2>"$root/useradd.log" ||
        { echo "useradd of the server account was refused: $(last_words "$root/useradd.log")"; return 1; }
    made_users="$made_users $server_user"
    server_user_made=1
}

start_samba() {
    command=$(missing smbd smbpasswd smbnetfs fusermount ss) && { echo "$command is not installed"; return 1; }
    reason=$(fuse_missing) && { echo "$reason"; return 1; }
    make_server_user || return 1
    smb="$root/smb"
    mkdir -p "$smb/run" "$smb/lock" "$smb/state" "$smb/cache" "$smb/private" "$smb/ncalrpc" "$smb/log" "$smb/deling"
    chown "$server_user" "$smb/deling"
    chmod 755 "$smb"
    port=$(free_port) || { echo "no free port"; return 1; }
    password="smb-$tag-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
    cat >"$smb/smb.conf" <<EOF
[global]
    server role = standalone server
    workgroup = KODESKRIN
    netbios name = FILTJENER
    smb ports = $port
    interfaces = 127.0.0.1
    bind interfaces only = yes
    disable netbios = yes
    server min protocol = SMB2
    map to guest = never
    pid directory = $smb/run
    lock directory = $smb/lock
    state directory = $smb/state
    cache directory = $smb/cache
    private dir = $smb/private
    binddns dir = $smb/private
    ncalrpc dir = $smb/ncalrpc
    passdb backend = tdbsam:$smb/private/passdb.tdb
    log file = $smb/log/log.%m
    load printers = no
    printcap name = /dev/null
    disable spoolss = yes
    usershare max shares = 0
[deling]
    path = $smb/deling
    read only = no
EOF
    printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$smb/smb.conf" -s -a "$server_user" >"$smb/smbpasswd.log" 2>&1 ||
        { echo "smbpasswd could not make the Samba user: $(last_words "$smb/smbpasswd.log")"; return 1; }
    # A process group of its own, stopped whole at the end (smbd starts helpers beside itself).
    setsid smbd --foreground --no-process-group -s "$smb/smb.conf" --debug-stdout -d 1 </dev/null >"$smb/smbd.log" 2>&1 &
    smbd_pid=$!
    pids="$pids $smbd_pid"
    wait_for_port "$port" "$smbd_pid" || { echo "smbd did not listen on 127.0.0.1:$port: $(last_words "$smb/smbd.log")"; return 1; }

    # Samba 4.17's client takes no port from its smb.conf ("smb ports" there is the server's);
    # smbnetfs passes a "host:port" path element on to libsmbclient as smb://host:port/.
    for machine in a b; do
        home="$smb/klient-$machine"
        mkdir -p "$home/.smb" "$smb/mnt-$machine"
        printf '[global]\n    client min protocol = SMB2\n' >"$home/.smb/smb.conf"
        cat >"$home/.smb/smbnetfs.conf" <<EOF
smb_query_browsers "false"
use_libsecret "false"
show_hidden_hosts "true"
auth "127.0.0.1" "$server_user" "$password"
EOF
        chmod 600 "$home/.smb/smbnetfs.conf"
        HOME="$home" setsid smbnetfs "$smb/mnt-$machine" -f \
            -o "log_file=$smb/smbnetfs-$machine.log,attr_timeout=0,entry_timeout=0,negative_timeout=0" \
            </dev/null >"$smb/smbnetfs-$machine.out" 2>&1 &
        pid=$!
        pids="$pids $pid"
        mounts="$mounts $smb/mnt-$machine"
        folder="$smb/mnt-$machine/127.0.0.1:$port/deling"
        wait_for_folder "$folder" "$pid" ||
            { echo "smbnetfs did not mount the share: $(last_words "$smb/smbnetfs-$machine.out") $(last_words "$smb/smbnetfs-$machine.log")"; return 1; }
        eval "smb_$machine=\$folder"
    done
    same_files "$smb_a" "$smb_b" smb || { echo "a file written through one smbnetfs mount is not read through the other"; return 1; }
    export KODESKRIN_SMB_A="$smb_a" KODESKRIN_SMB_B="$smb_b"
}

start_ssh() {
    command=$(missing sshd ssh ssh-keygen sshfs fusermount3 ss) && { echo "$command is not installed"; return 1; }
    reason=$(fuse_missing) && { echo "$reason"; return 1; }
    make_server_user || return 1
    ssh="$root/ssh"
    mkdir -p "$ssh/deling"
    chown "$server_user" "$ssh/deling"
    chmod 755 "$ssh"
    port=$(free_port) || { echo "no free port"; return 1; }
    ssh-keygen -q -t ed25519 -N '' -C kodeskrin-vert -f "$ssh/vertsnokkel" &&
        ssh-keygen -q -t ed25519 -N '' -C kodeskrin-klient -f "$ssh/klientnokkel" ||
        { echo "ssh-keygen could not make the keys"; return 1; }
    cp "$ssh/klientnokkel.pub" "$ssh/authorized_keys"
    echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$ssh/vertsnokkel.pub")" >"$ssh/known_hosts"
    # The folders above the key files are the test's temporary ones, which StrictModes refuses.
    cat >"$ssh/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $ssh/vertsnokkel
PidFile $ssh/sshd.pid
AuthorizedKeysFile $ssh/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin no
AllowUsers $server_user
X11Forwarding no
AllowTcpForwarding no
Subsystem sftp internal-sftp
ForceCommand internal-sftp
EOF
    # sshd's privilege separation needs its empty folder.
    [ -d /run/sshd ] || mkdir -p -m 755 /run/sshd
    /usr/sbin/sshd -t -f "$ssh/sshd_config" 2>"$ssh/sshd.log" || { echo "sshd refused its configuration: $(last_words "$ssh/sshd.log")"; return 1; }
    setsid /usr/sbin/sshd -D -e -f "$ssh/sshd_config" </dev/null >>"$ssh/sshd.log" 2>&1 &
    sshd_pid=$!
    pids="$pids $sshd_pid"
    wait_for_port "$port" "$sshd_pid" || { echo "sshd did not listen on 127.0.0.1:$port: $(last_words "$ssh/sshd.log")"; return 1; }

    for machine in a b; do
        home="$ssh/klient-$machine"
        mkdir -p "$home" "$ssh/mnt-$machine"
        HOME="$home" setsid sshfs -f -F /dev/null -p "$port" \
            -o "IdentityFile=$ssh/klientnokkel,UserKnownHostsFile=$ssh/known_hosts,StrictHostKeyChecking=yes,BatchMode=yes" \
            -o dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0 \
            "$server_user@127.0.0.1:$ssh/deling" "$ssh/mnt-$machine" </dev/null >"$ssh/sshfs-$machine.log" 2>&1 &
        pid=$!
        pids="$pids $pid"
        mounts="$mounts $ssh/mnt-$machine"
        tries=0
        until mountpoint -q "$ssh/mnt-$machine"; do
            tries=$((tries + 1))
            if [ "$tries" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
                echo "sshfs did not mount the folder: $(last_words "$ssh/sshfs-$machine.log") $(last_words "$ssh/sshd.log")"
                return 1
            fi
            sleep 0.1
        done
        eval "ssh_$machine=\$ssh/mnt-\$machine"
    done
    same_files "$ssh_a" "$ssh_b" ssh || { echo "a file written through one sshfs mount is not read through the other"; return 1; }
    export KODESKRIN_SSH_A="$ssh_a" KODESKRIN_SSH_B="$ssh_b"
}

make_group_folder() {
    command=$(missing useradd userdel groupadd groupdel setpriv) && { echo "$command is not installed"; return 1; }
    groupadd "$group_name" 2>"$root/groupadd.log" || { echo "groupadd was refused: $(last_words "$root/groupadd.log")"; return 1; }
    made_group="$group_name"
    for user in "$first_user" "$second_user"; do
        # Each account has a group of its own first, as on Debian; the shared group comes beside it.
        useradd -M -U -G "$group_name" -d "$root/hjem-$user" -s /bin/sh -p '*' "$user" 2>"$root/useradd.log" ||
            { echo "useradd was refused: $(last_words "$root/useradd.log")"; return 1; }
        made_users="$made_users $user"
    done
    folder="$root/gruppe"
    mkdir "$folder" && chgrp "$group_name" "$folder" && chmod 2770 "$folder" ||
        { echo "the group folder could not be made"; return 1; }
    # Both accounts reach it and write in it.
    for user in "$first_user" "$second_user"; do
        setpriv --reuid="$user" --regid="$user" --init-groups sh -c "touch '$folder/.prove' && rm '$folder/.prove'" ||
            { echo "the account $user cannot write in the group folder"; return 1; }
    done
    export KODESKRIN_GROUP_FOLDER="$folder" KODESKRIN_GROUP_NAME="$group_name" \
        KODESKRIN_GROUP_USERS="$first_user $second_user"
}

export KODESKRIN_SHARES_ROOT="$root"
if [ "$(id -u)" -ne 0 ]; then
    why="the test world needs root (servers, mounts, accounts)"
    export KODESKRIN_SMB_MISSING="$why" KODESKRIN_SSH_MISSING="$why" KODESKRIN_GROUP_MISSING="$why"
else
    # Each runs in this shell, so that what it starts is stopped at the end; its reason for not
    # coming up goes to a file.
    start_samba >"$root/samba.why" 2>&1 || { KODESKRIN_SMB_MISSING=$(cat "$root/samba.why"); export KODESKRIN_SMB_MISSING; }
    start_ssh >"$root/ssh.why" 2>&1 || { KODESKRIN_SSH_MISSING=$(cat "$root/ssh.why"); export KODESKRIN_SSH_MISSING; }
    make_group_folder >"$root/group.why" 2>&1 || { KODESKRIN_GROUP_MISSING=$(cat "$root/group.why"); export KODESKRIN_GROUP_MISSING; }
fi
for kind in SMB SSH GROUP; do
    eval "why=\${KODESKRIN_${kind}_MISSING-}"
    [ -n "$why" ] && log "$kind is not available: $why"
done

status=0
"$@" || status=$?
exit "$status"
