#!/bin/sh
# Runs a command in a mount namespace of its own, so that what it mounts is seen by no one
# else and goes when it ends: as root with unshare --mount, otherwise as root of a user
# namespace of its own. Where neither is allowed the command runs as it is (and its tests
# that need a mount skip, saying why).
if unshare --mount true 2>/dev/null; then
    exec unshare --mount "$@"
fi
if unshare --user --map-root-user --mount true 2>/dev/null; then
    exec unshare --user --map-root-user --mount "$@"
fi
echo "in_own_mounts.sh: no mount namespace of our own here; running without" >&2
exec "$@"
