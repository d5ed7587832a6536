#!/usr/bin/python3
"""A news server on 127.0.0.1 for the tests: Debian's INN with a private
configuration and spool in DIR, readers and posters from 127.0.0.1 allowed.

Usage: nntp_server.py PORT DIR. Groups: zintu.test (with one article made
here, whose body has lines that begin with a dot), zintu.misc, zintu.private
(read after AUTHINFO USER reader, PASS secret), and
zintu.reader with the articles of READER (article 1: headers out of order,
a link and a uuencoded picture, tests/layout/images/gif/four.gif), and
zintu.threads with the threads of THREADS: an answer that arrives before
the article it answers, an answer to articles that never came, and two
articles that answer each other.
"""
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys

INN = "/usr/lib/news/bin"

ARTICLE = (
    "From: Tester <tester@zintu.test>\r\n"
    "Newsgroups: zintu.test\r\n"
    "Subject: Dots\r\n"
    "Message-ID: <dots@zintu.test>\r\n"
    "\r\n"
    ".starts with a dot\r\n"
    "..two dots\r\n"
    "plain\r\n"
)

PRIVATE = (
    "From: Insider <insider@zintu.test>\r\n"
    "Newsgroups: zintu.private\r\n"
    "Subject: Members only\r\n"
    "Message-ID: <private@zintu.test>\r\n"
    "\r\n"
    "Seen after logging in.\r\n"
)




def thread_article(number, subject, references):
    return ("From: Threader <threader@zintu.test>\r\n"
            "Newsgroups: zintu.threads\r\n"
            "Subject: " + subject + "\r\n"
            "Message-ID: <t" + number + "@zintu.test>\r\n" +
            ("References: " + references + "\r\n" if references else "") +
            "\r\nArticle " + number + ".\r\n")


# Filed as articles 1 to 6, in this order.
THREADS = [
    thread_article("1", "Start", ""),
    thread_article("3", "Re: Start", "<t1@zintu.test> <t2@zintu.test>"),
    thread_article("2", "Re: Start", "<t1@zintu.test>"),
    thread_article("4", "Re: Lost", "<gone1@zintu.test> <gone2@zintu.test>"),
    thread_article("5", "Re: Ring", "<t6@zintu.test>"),
    thread_article("6", "Ring", "<t5@zintu.test>"),
]


def uuencode(data, name):
    import binascii
    lines = ["begin 644 %s\r\n" % name]
    for at in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[at:at + 45]).decode().replace(" ", "`").rstrip("\n") + "\r\n")
    lines.append("`\r\nend\r\n")
    return "".join(lines)


def reader_articles():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "layout", "images", "gif", "four.gif"), "rb") as f:
        picture = f.read()
    import email.utils
    # Dated now: the server refuses articles older than its cut-off.
    return [
        "Date: " + email.utils.formatdate(usegmt=True) + "\r\n"
        "Subject: A picture\r\n"
        "Newsgroups: zintu.reader\r\n"
        "Organization: Nobody\r\n"
        "From: Poster <poster@zintu.test>\r\n"
        "Message-ID: <picture@zintu.test>\r\n"
        "\r\n"
        "The page is at http://127.0.0.1/page.html for all to see.\r\n"
        "\r\n" + uuencode(picture, "pic.gif") + "Bye.\r\n",
    ]


def configure(root, port):
    shutil.rmtree(root, ignore_errors=True)
    etc = os.path.join(root, "etc")
    for sub in ("db", "spool/articles", "spool/incoming", "spool/outgoing", "spool/archive", "run", "log",
                "tmp", "overview", "http"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    shutil.copytree("/etc/news", etc)
    conf = open(os.path.join(etc, "inn.conf")).read()
    settings = {
        "port": str(port), "bindaddress": "127.0.0.1", "pathhost": "zintu.test", "domain": "zintu.test",
        "pathetc": etc, "pathdb": root + "/db", "pathspool": root + "/spool", "pathrun": root + "/run",
        "pathlog": root + "/log", "pathtmp": root + "/tmp", "pathoverview": root + "/overview",
        "patharticles": root + "/spool/articles", "pathincoming": root + "/spool/incoming",
        "pathoutgoing": root + "/spool/outgoing", "patharchive": root + "/spool/archive",
        "pathhttp": root + "/http", "pgpverify": "false", "nnrpdloadlimit": "0",
        "runasuser": "news", "runasgroup": "news",
    }
    for key, value in settings.items():
        line = "%s: %s" % (key, value)
        conf, n = re.subn(r"(?m)^#?%s:.*$" % key, line, conf)
        if n == 0:
            conf += "\n" + line + "\n"
    write(etc, "inn.conf", conf)
    # zintu.private is read only after AUTHINFO as reader / secret.
    import crypt
    write(etc, "passwd", "reader:" + crypt.crypt("secret", "zz") + "\n")
    write(etc, "readers.conf", 'auth "local" {\n hosts: "127.0.0.1, localhost"\n default: "<local>"\n}\n'
          'auth "password" {\n auth: "ckpasswd -f ' + etc + '/passwd"\n}\n'
          'access "local" {\n users: "<local>"\n newsgroups: "*,!zintu.private"\n access: RPA\n}\n'
          'access "private" {\n users: "reader"\n newsgroups: "*"\n access: RPA\n}\n')
    write(etc, "storage.conf", "method tradspool {\n newsgroups: *\n class: 0\n}\n")
    write(etc, "newsfeeds", "ME:*,!junk,!control*::\n")
    # No feeding peers: every connection from here is a reader.
    write(etc, "incoming.conf", "\n")
    write(root + "/db", "active", "control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\n"
          "junk 0000000000 0000000001 n\nzintu.test 0000000000 0000000001 y\nzintu.misc 0000000000 0000000001 y\n"
          "zintu.reader 0000000000 0000000001 y\nzintu.private 0000000000 0000000001 y\n"
          "zintu.threads 0000000000 0000000001 y\n")
    write(root + "/db", "newsgroups", "zintu.test\tTests of the browser.\nzintu.misc\tOther things.\n"
          "zintu.reader\tArticles to read.\nzintu.private\tFor readers who logged in.\n"
          "zintu.threads\tThreads to follow.\n")
    write(root + "/db", "active.times", "")
    write(root + "/db", "history", "")
    news = pwd.getpwnam("news")
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames + [""]:
            os.chown(os.path.join(dirpath, name), news.pw_uid, news.pw_gid)
    env = dict(os.environ, INNCONF=os.path.join(etc, "inn.conf"))
    as_news = ["setpriv", "--reuid=news", "--regid=news", "--init-groups"]
    subprocess.run(as_news + [INN + "/makedbz", "-i", "-o"], env=env, check=True, cwd=root + "/db")
    return env


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def main():
    port, scratch = int(sys.argv[1]), sys.argv[2]
    root = os.path.join(scratch, "news")
    # The server runs as the news user, who must reach its files.
    os.chmod(scratch, 0o755)
    env = configure(root, port)
    server = subprocess.Popen([INN + "/innd", "-d", "-f"], env=env, stdout=subprocess.DEVNULL)

    # The server finishes what it has in hand before it stops on SIGTERM;
    # the tests are over by then, so it stops at once.
    def stop(signum, frame):
        # Not waited for here: the main thread is inside wait() already.
        server.kill()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    post_first_article(port)
    server.wait()


def post_first_article(port):
    import socket
    import time
    for _ in range(100):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            break
        except OSError:
            time.sleep(0.05)
    else:
        return
    f = s.makefile("rwb")
    f.readline()
    # Logged in, so that the private group gets its article too.
    for command in (b"AUTHINFO USER reader\r\n", b"AUTHINFO PASS secret\r\n"):
        f.write(command)
        f.flush()
        f.readline()
    for article in [ARTICLE, PRIVATE] + reader_articles() + THREADS:
        f.write(b"POST\r\n")
        f.flush()
        f.readline()
        f.write(article.replace("\r\n.", "\r\n..").encode() + b".\r\n")
        f.flush()
        f.readline()
    f.write(b"QUIT\r\n")
    f.flush()
    s.close()


if __name__ == "__main__":
    main()
