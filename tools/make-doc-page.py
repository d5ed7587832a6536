#!/usr/bin/env python3
"""Writes a reproducible page shaped like a long documentation book (the same
bytes on every run) for tools/bench-text.sh: chapters of headings and many
short paragraphs with inline code and links, code blocks whose lines carry
highlighting spans, nested lists and the odd definition list.

  make-doc-page.py OUT BYTES           one book of about BYTES bytes
  make-doc-page.py OUT --repeat N IN   IN written N times over, one after the
                                       other, as a concatenated book reads"""
import random
import sys

WORDS = ("the a an of to in is that for it as with be on by this are from or which can at you not "
         "function value option file command buffer string list window returns when each may list "
         "argument default variable number name set used see also section example following").split()
NAMES = ("parse_args", "open_file", "buffer_size", "read_line", "set_option", "main", "errno",
         "HashTable", "next_token", "flush")


def write_book(out_path, target):
    rng = random.Random(2024)

    def words(n):
        return " ".join(rng.choice(WORDS) for _ in range(n))

    def sentence():
        s = words(rng.randrange(6, 18))
        if rng.random() < 0.4:
            s += f" <code>{rng.choice(NAMES)}</code> {words(rng.randrange(2, 8))}"
        if rng.random() < 0.2:
            s += f' <a href="#s{rng.randrange(1, 400)}">{words(2)}</a>'
        if rng.random() < 0.15:
            s += f" <em>{words(2)}</em>"
        return s[0].upper() + s[1:] + "."

    def paragraph():
        return "<p>" + " ".join(sentence() for _ in range(rng.randrange(1, 4))) + "</p>\n"

    def code_block():
        lines = []
        for i in range(rng.randrange(3, 12)):
            name = rng.choice(NAMES)
            lines.append(f'  <span class="k">int</span> <span class="v">{name}</span> = '
                         f'{name}(<span class="n">{i}</span>);  <span class="c">/* {words(3)} */</span>')
        return '<pre class="example">' + "\n".join(lines) + "</pre>\n"

    def nested_list(depth):
        out = ["<ul>\n"]
        for _ in range(rng.randrange(2, 6)):
            out.append(f"<li>{sentence()}")
            if depth < 3 and rng.random() < 0.3:
                out.append("\n" + nested_list(depth + 1))
            out.append("</li>\n")
        out.append("</ul>\n")
        return "".join(out)

    def definitions():
        out = ["<dl>\n"]
        for _ in range(rng.randrange(2, 5)):
            out.append(f"<dt><code>{rng.choice(NAMES)}</code></dt>\n<dd>{sentence()}</dd>\n")
        out.append("</dl>\n")
        return "".join(out)

    head = ('<!DOCTYPE html>\n<html><head><title>Reference manual</title>\n'
            '<style>pre.example { background: #eee } .k { color: blue } .c { color: green }</style>'
            '</head>\n<body>\n<h1>Reference manual</h1>\n')
    parts = [head]
    size = len(head)
    section = 0
    while size < target:
        section += 1
        chunk = [f'<h2><a name="s{section}">{section} {words(3).title()}</a></h2>\n']
        for sub in range(1, rng.randrange(2, 5)):
            chunk.append(f"<h3>{section}.{sub} {words(4).title()}</h3>\n")
            for _ in range(rng.randrange(3, 8)):
                chunk.append(paragraph())
                roll = rng.random()
                if roll < 0.25:
                    chunk.append(code_block())
                elif roll < 0.4:
                    chunk.append(nested_list(1))
                elif roll < 0.45:
                    chunk.append(definitions())
        text = "".join(chunk)
        parts.append(text)
        size += len(text)
    parts.append("</body></html>\n")
    with open(out_path, "w", encoding="latin-1") as f:
        f.write("".join(parts))


def main():
    if len(sys.argv) == 5 and sys.argv[2] == "--repeat":
        with open(sys.argv[4], "rb") as f:
            book = f.read()
        with open(sys.argv[1], "wb") as f:
            for _ in range(int(sys.argv[3])):
                f.write(book)
        return
    write_book(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2_000_000)


if __name__ == "__main__":
    main()
