"""A socket where a Wayland compositor would be, that is none: the program
must not wait on it for ever, nor at all where its answer changes nothing.

    python3 wayland_peer.py MODE SOCKET LOG

MODE is one of
    silent   takes each connection and never says a word
    trickle  takes each connection and says one byte every 9 s, never a
             whole message (a wait of up to 10 s for each byte would last
             more than a minute)
    full     never takes a connection: its queue is kept full by one of its
             own, so a blocking connect waits for ever

LOG gets a line "listening" once the socket is ready (for "full", once the
queue is full) and "accepted" for each connection taken.
"""
import socket
import sys
import threading
import time

mode, path, log = sys.argv[1:4]


def write(line):
    with open(log, "a") as f:
        f.write(line + "\n")


server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
if mode == "full":
    server.listen(0)
    # One pending connection fills a queue of length 0.
    filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    filler.connect(path)
    write("listening")
    while True:
        time.sleep(1000)

server.listen(4)
write("listening")
held = []


def trickle(connection):
    try:
        while True:
            connection.send(b"\x07")
            time.sleep(9)
    except OSError:
        pass


while True:
    connection, _ = server.accept()
    held.append(connection)
    write("accepted")
    if mode == "trickle":
        threading.Thread(target=trickle, args=(connection,), daemon=True).start()
