#!/bin/sh
# Runs a command with a /dev/shm of its own where the system allows it (root, mount namespaces).
# JACK keeps a registry of every server of the user there: without this, the private servers of
# tests running side by side (anyone's, on a shared machine) still meet in it, and a server that
# stops can leave another test's client reading memory that is gone.
#   private-shm.sh COMMAND [ARGUMENTS...]
if unshare --mount true 2>/dev/null; then
    exec unshare --mount sh -c 'mount -t tmpfs tmpfs /dev/shm 2>/dev/null; exec "$@"' sh "$@"
fi
exec "$@"
