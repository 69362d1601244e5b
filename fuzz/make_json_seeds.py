#!/usr/bin/env python3
"""Writes the long seeds of the JSON readers' corpora: files nested tens of thousands of levels
deep and files of hundreds of kilobytes, which mutation alone would take a long time to reach,
and the recovery file and the design browser's memory file as the program writes them. The
readers' small seeds were written by hand; these are made from them. Run it once after changing
the list; the files are kept under fuzz/corpus/."""

import json
import pathlib

here = pathlib.Path(__file__).resolve().parent
corpus = here / "corpus"


def write(target, name, text):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(text.encode("utf-8"))


def lists(levels):
    return "[" * levels + "]" * levels


def pretty(value):
    # The program's own form: two-space indentation, no line end at the end.
    return json.dumps(value, indent=2, ensure_ascii=False)


quote = json.loads((corpus / "json" / "seed-preventivo.json").read_text(encoding="utf-8"))
settings = json.loads((corpus / "json" / "seed-impostazioni.json").read_text(encoding="utf-8"))
book = json.loads((corpus / "json" / "seed-clienti.json").read_text(encoding="utf-8"))
threads = json.loads((corpus / "thread_list" / "seed-fili.json").read_text(encoding="utf-8"))

# The recovery file: what it holds after a crash, the same with a key given twice deep inside,
# a quote nested 100,000 levels deep, and a long quote (150 lines, twice).
saved = dict(quote, oggetto="prima delle modifiche")
recovery = {"scritto_il": "2027-01-02T10:15:30", "computer": "banco1", "utente": "marta",
            "preventivo": quote, "preventivo_salvato": saved, "cliente": book[0], "impostazioni": settings}
write("recovery", "seed-recovery-full.json", pretty(recovery))
write("recovery", "seed-recovery-repeated-key.json",
      '{"scritto_il": "2027-01-02T10:15:30", "cliente": {"nome": "Rossi", "nome": "Bianchi"}}')
write("recovery", "seed-recovery-deep-quote.json",
      '{"preventivo": {"righe": ' + lists(100_000) + '}, "preventivo_salvato": {}}')
long_quote = dict(quote, righe=[dict(quote["righe"][0], nome=f"Ricamo {i + 1}") for i in range(150)])
write("recovery", "seed-recovery-long-quote.json",
      pretty(dict(recovery, preventivo=long_quote, preventivo_salvato=long_quote)))

# invii.json with a key of another version nested 40,000 levels deep, and the memory of a shop
# that has sent 4,000 quotes.
write("invii", "seed-invii-deep-key.json", '{"inviati": {"P001": "2027-01-04"}, "nuovo": ' + lists(40_000) + "}")
sent = {f"P{n:04d}": f"20{20 + n % 7}-{1 + n % 12:02d}-{1 + n % 28:02d}" for n in range(4000)}
write("invii", "seed-invii-many.json", pretty({"giorni_sollecito": 7, "stampa": {"BANCO1": {"stampante": "", "copie": 1}},
                                               "inviati": sent}))

# The data files: a quote with a key nested 100,000 levels deep, one nested exactly as deep as
# the readers take, and a customer book of 1,000 customers.
write("json", "seed-quote-deep-key.json", '{"numero": "P001", "nuovo": ' + lists(100_000) + "}")
write("json", "seed-settings-at-the-limit.json", '{"prefisso": "Q", "nuovo": ' + lists(63) + "}")
write("json", "seed-clienti-long.json",
      pretty([dict(book[0], id=i + 1, nome=f"Cliente {i + 1}") for i in range(1000)]))

# fili.json: nested deep inside a thread, and a list of 1,500 threads.
write("thread_list", "seed-fili-deep.json",
      '[{"marca": "M", "codice": "1", "nome": "", "rgb": [1, 2, 3], "nuovo": ' + lists(20_000) + "}]")
write("thread_list", "seed-fili-long.json",
      pretty([dict(threads[0], codice=str(1000 + i)) for i in range(1500)]))

# cartelle_{computer}.txt: the last folder and five numbered ones, one of them twice.
write("folder_memory", "seed-cartelle.txt",
      "0;ultima;/home/marta/Ricami/2027\n1;Clienti;/home/marta/Ricami/Clienti\n2;Loghi; /srv/loghi \n"
      "2;Doppio;/altro\n5;Scuola;/media/usb/scuola\n9;Troppo;/oltre\nriga senza campi\n")
