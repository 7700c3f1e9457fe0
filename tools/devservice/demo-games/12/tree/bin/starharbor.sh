#!/bin/sh
# Starts the game from its own folder.
cd "$(dirname "$0")/.." || exit 1
echo "Star Harbor $(cat GameId.txt) starting"
