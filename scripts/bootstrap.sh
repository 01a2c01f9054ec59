#!/usr/bin/env bash
# Installs what the build needs and is missing: Debian packages and the
# project-local virtual environment. Silent when everything is in place.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(g++ libeigen3-dev libfmt-dev rapidjson-dev libgtest-dev libbenchmark-dev ccache ninja-build locales)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A locale whose decimal mark is a comma, for the test that number reading
# ignores the locale.
if ! grep -qiE '^de_DE\.utf-?8$' <<<"$(locale -a 2>/dev/null)"; then
  echo "bootstrap: building the de_DE.UTF-8 locale"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "bootstrap: localedef failed; the locale test will be skipped" >&2
fi

# CPython 3.13, from PATH or from pyenv; plain python3 only where 3.13 is absent.
find_python() {
  local candidates=(python3.13)
  local root="${PYENV_ROOT:-$HOME/.pyenv}"
  candidates+=("$root"/versions/3.13*/bin/python3.13)
  candidates+=(python3)
  for py in "${candidates[@]}"; do
    if "$py" -c 'import sys' >/dev/null 2>&1; then
      command -v "$py" || echo "$py"
      return
    fi
  done
  echo "bootstrap: no Python interpreter found" >&2
  exit 1
}

stamp=".venv/.requirements-$(sha256sum requirements.txt | cut -c1-16)"
if [[ ! -f "$stamp" ]]; then
  if [[ ! -x .venv/bin/python ]]; then
    py=$(find_python)
    echo "bootstrap: creating .venv with $("$py" --version)"
    "$py" -m venv .venv
  fi
  echo "bootstrap: installing Python requirements"
  .venv/bin/python -m pip install -q --disable-pip-version-check -r requirements.txt 2>&1 \
    | grep -v "is ignored: it is neither a file nor a directory" || true
  rm -f .venv/.requirements-*
  touch "$stamp"
fi
