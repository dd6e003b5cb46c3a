# shellcheck shell=bash
# provenance: what the figures of a report were made from, as the reports
# in docs/ say it: "commit 1a2b3c4", with " with uncommitted changes in
# src/" when the object's sources differ from that commit.  Sourced.
provenance() {
  echo "commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src || echo ' with uncommitted changes in src/')"
}
