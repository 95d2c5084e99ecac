# Shared by scripts/run and scripts/test: installs the Debian packages of the stack when missing and
# configures and builds one tree. Sourced, not run.

MARSOLT_PACKAGES="cmake g++ make qt6-base-dev qt6-serialport-dev libqcustomplot-dev libgtest-dev libgmock-dev libbenchmark-dev libgl-dev xvfb x11-apps libnetcdf-dev netcdf-bin python3-netcdf4 udunits-bin pkg-config clang libclang-rt-14-dev poppler-utils faketime"

marsolt_install_packages() {
  local missing=()
  local pkg
  for pkg in $MARSOLT_PACKAGES; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# marsolt_build DIR [cmake options...]
marsolt_build() {
  local dir=$1
  shift
  # A machine with ccache rebuilds only what changed, across trees and work trees.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$MARSOLT_ROOT" -B "$MARSOLT_ROOT/$dir" "${launcher[@]}" "$@" >/dev/null
  cmake --build "$MARSOLT_ROOT/$dir" --parallel "$(nproc)"
}
