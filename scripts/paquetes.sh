# Debian packages the suite needs, and a function that installs the missing ones.
# Sourced by ./run and ./test.

# To build the programs, and the desktop fonts the import tests read.
SIGN_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libfreetype-dev libgif-dev
    zlib1g-dev libqrencode-dev libmicrohttpd-dev libmosquitto-dev fonts-dejavu-core xfonts-base)
# To run them: opening the help pages, Qt's own dialogs and buttons in Spanish, and the time
# zones the schedules of cartel servir are kept in.
SIGN_RUN_PACKAGES=(xdg-utils qt6-translations-l10n tzdata)
# To run the benchmarks (bench/medir): an X server of their own for the status window.
SIGN_BENCH_PACKAGES=(xvfb)
# To check the Debian package (scripts/probar-paquete): its AppStream descriptions, its file
# types and its desktop entries; and to run the benchmarks, as ./test does after it.
SIGN_CHECK_PACKAGES=(appstream shared-mime-info desktop-file-utils "${SIGN_BENCH_PACKAGES[@]}")
# To run the browser test of cartel servir's page (tests/servidor/navegador.py): Chromium, its
# WebDriver and Selenium for the system's Python.
SIGN_BROWSER_PACKAGES=(chromium chromium-driver python3-selenium)
# To test and measure the fleet of cartel servir: the MQTT broker, started by the tests and
# benchmarks themselves on the loopback.
SIGN_BROKER_PACKAGES=(mosquitto)

# Installs every named package that is not installed yet, as root or through sudo.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || {
            echo "Faltan paquetes: ${missing[*]}. Instálelos como administrador (root)." >&2
            return 1
        }
        sudo=(sudo)
    fi
    echo "Instalando los paquetes que faltan: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
        { "${sudo[@]}" apt-get update -qq &&
          "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } || {
            echo "No se pudieron instalar los paquetes: ${missing[*]}" >&2
            return 1
        }
}

# The generator: Ninja when it is there.
sign_generator() {
    if command -v ninja >/dev/null; then echo Ninja; else echo "Unix Makefiles"; fi
}
