# shellcheck shell=bash disable=SC2154  # sourced by scripts/hosts.sh after common.sh
# Pd 0.55 for x86-64: Debian 13's puredata-core, run on Debian 12 as it is.
# The binary finds its lib folder (extra/, bin/pd-watchdog) from where it
# lies, so no -lib flag or environment is needed.
#   scripts/hosts.sh pd055            # the command that starts it
#   scripts/hosts.sh pd055 --include  # the folder of its m_pd.h
prepare_pd055() { pd_of_trixie "$1" puredata-core puredata-common puredata-extra puredata-dev; }
prepare_host pd055 prepare_pd055
case "${2:-}" in
  "") echo "$hosts_cache/pd055/usr/lib/puredata/bin/pd" ;;
  --include) echo "$hosts_cache/pd055/usr/include/pd" ;;
  *) echo "usage: scripts/hosts.sh pd055 [--include]" >&2; exit 2 ;;
esac
