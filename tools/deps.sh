#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build and test, only
# those that are missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libwxgtk3.2-dev libgtk-3-dev libsqlite3-dev zlib1g-dev libpugixml-dev libeigen3-dev
  libgeographiclib-dev portaudio19-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxml2-utils
  # The window managers that the tests of clicks on windows below a
  # transfer and of the windows' places start on their own display (the
  # other GUI tests run without one); xfwm4 runs under a session bus of its
  # own, twm and i3 draw with the server's own fonts.
  openbox xfwm4 dbus-daemon icewm fluxbox twm i3-wm xfonts-base
  libcairo2-dev poppler-utils unzip
  gettext
  gpsbabel gdal-bin
  # The German locale made below, and the C library's German error texts
  # (libc-l10n, which it brings) that a German run shows; GTK brings its own
  # translations, the widget library's words (a dialog's title) come with
  # wx3.2-i18n.
  locales wx3.2-i18n
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can show that files and settings
# never follow the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if command -v locale-gen >/dev/null && [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
fi
