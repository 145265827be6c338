# Sourced by the install and build scripts: installs the Debian packages given that are missing
# (apt-get update only when something is), with sudo when not root.
install_missing_packages() {
    local sudo_cmd=() missing=() p
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        "${sudo_cmd[@]}" apt-get update
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}
