#!/usr/bin/env python3
"""Phonetic transcription of a stressed Ukrainian word or phrase.

The notation is described in data/README.md ("Transcription notation").
Input: the headword as written in the source (U+0301 after the stressed
vowel, apostrophe ' or ’). Output: the transcription in square brackets.
"""
import sys
import unicodedata

STRESS = "\u0301"
SOFT = "\u0315"        # softness (and semi-softness before і)
LONG = "\u0304"        # long consonant
TIE = "\u0361"         # affricate: д͡ж, д͡з
BREVE = "\u0306"       # non-syllabic у (ў)
CLOSE_I = "\ua675"     # unstressed е close to и: е + combining и
CLOSE_E = "\u2df7"     # unstressed и close to е: и + combining е
CLOSE_U = "\ua677"     # unstressed о before stressed у: о + combining у

VOWELS = set("аеєиіїоуюя")
IOTATED = {"я": "а", "ю": "у", "є": "е"}
CONSONANTS = set("бвгґджзйклмнпрстфхцчшщ")
VOICED_PAIR = {"п": "б", "т": "д", "к": "ґ", "с": "з", "ш": "ж", "ч": "дж",
               "ц": "дз", "х": "г"}
VOICED_OBSTRUENTS = {"б", "д", "ґ", "з", "ж", "г", "дж", "дз"}
DENTALS = {"з", "с", "ц", "д", "т", "н", "дз"}
SOFT_TRIGGERS = {"з", "с", "ц", "д", "т", "н", "л", "дз"}
ENCLITICS = {"б", "би", "ж", "же"}
PREFIXES_WITH_D = ("під", "від", "над", "перед", "од", "пред")


class Ph:
    def __init__(self, sym, vowel=False, stressed=False):
        self.sym = sym
        self.vowel = vowel
        self.stressed = stressed
        self.soft = False
        self.long = False
        self.prefix_end = False  # last sound of під-, від-, над-, ...

    def __repr__(self):
        return self.sym


def parse(word):
    """Orthographic word -> list of phonemes."""
    text = unicodedata.normalize("NFC", word.lower()).replace("’", "'")
    text = text.replace("-", "")
    # NFC may compose й, ї; keep U+0301 separate
    text = unicodedata.normalize("NFD", text)
    text = text.replace("и\u0306", "й").replace("і\u0308", "ї")
    out = []
    i = 0
    after_apostrophe = False
    while i < len(text):
        c = text[i]
        stressed = i + 1 < len(text) and text[i + 1] == STRESS
        if c == STRESS:
            i += 1
            continue
        if c == "'":
            after_apostrophe = True
            i += 1
            continue
        if c == "ь":
            if out and not out[-1].vowel:
                out[-1].soft = True
            i += 1
            continue
        if c in VOWELS:
            prev = out[-1] if out else None
            if c in IOTATED:
                if prev is None or prev.vowel or after_apostrophe:
                    out.append(Ph("й"))
                else:
                    prev.soft = True
                out.append(Ph(IOTATED[c], True, stressed))
            elif c == "ї":
                out.append(Ph("й"))
                out.append(Ph("і", True, stressed))
            else:
                if c == "і" and prev is not None and not prev.vowel:
                    prev.soft = True
                out.append(Ph(c, True, stressed))
            after_apostrophe = False
            i += 1
            continue
        if c in CONSONANTS:
            if c == "щ":
                out.append(Ph("ш"))
                out.append(Ph("ч"))
            elif c in "жз" and out and out[-1].sym == "д" and not out[-1].soft \
                    and text[:i].replace(STRESS, "") not in PREFIXES_WITH_D:
                out[-1].sym = "д" + c
            else:
                out.append(Ph(c))
                out[-1].prefix_end = text[:i + 1].replace(STRESS, "") in PREFIXES_WITH_D
            after_apostrophe = False
            i += 1
            continue
        raise ValueError(f"unexpected character {c!r} in {word!r}")
    return out


def assimilate(ph):
    # -ться, -шся at the word end
    n = len(ph)
    if n >= 3 and ph[-1].vowel and ph[-1].sym == "а" and ph[-2].sym == "с" and ph[-2].soft:
        if ph[-3].sym == "т" and ph[-3].soft:
            ph[-3].sym = "ц"
            ph[-3].long = True
            del ph[-2]
        elif ph[-3].sym == "ш":
            ph[-3].sym = "с"
            ph[-3].soft = True
            ph[-3].long = True
            del ph[-2]
    # д, т + с of -ськ-, -ств-: one affricate [ц] (карпатський, братство),
    # but not across a prefix (відскочити)
    i = 0
    while i + 2 < len(ph):
        p, q, r = ph[i], ph[i + 1], ph[i + 2]
        nxt = ph[i + 3].sym if i + 3 < len(ph) else None
        if p.sym in ("д", "т") and not p.prefix_end and q.sym == "с" and \
                (r.sym == "к" or (r.sym == "т" and nxt == "в")):
            p.sym = "ц"
            p.soft = q.soft
            del ph[i + 1]
        i += 1
    # voicing before a voiced obstruent; г before к, т
    for i in range(len(ph) - 2, -1, -1):
        p, q = ph[i], ph[i + 1]
        if p.vowel or q.vowel:
            continue
        if q.sym in VOICED_OBSTRUENTS and p.sym in VOICED_PAIR:
            p.sym = VOICED_PAIR[p.sym]
        elif p.sym == "г" and q.sym in ("к", "т"):
            p.sym = "х"
        # д, т before ц, ч: one long affricate (двадцять, квітчастий)
        if p.sym in ("д", "т") and q.sym in ("ц", "ч"):
            p.sym = q.sym
            p.soft = q.soft
    # softness of a dental before a soft dental or л
    for i in range(len(ph) - 2, -1, -1):
        p, q = ph[i], ph[i + 1]
        if not p.vowel and not q.vowel and q.soft and p.sym in DENTALS \
                and q.sym in SOFT_TRIGGERS:
            p.soft = True
    # в before a consonant (not й) or at the end, after a vowel or at the start: ў
    for i, p in enumerate(ph):
        if p.sym != "в":
            continue
        nxt = ph[i + 1] if i + 1 < len(ph) else None
        prv = ph[i - 1] if i > 0 else None
        if (nxt is None or (not nxt.vowel and nxt.sym != "й")) and (prv is None or prv.vowel):
            p.sym = "у" + BREVE
    # doubled consonants: one long consonant
    i = 0
    while i + 1 < len(ph):
        p, q = ph[i], ph[i + 1]
        if not p.vowel and not q.vowel and p.sym == q.sym:
            q.long = True
            del ph[i]
            continue
        i += 1
    return ph


def render(ph):
    vowels = [p for p in ph if p.vowel]
    mono = len(vowels) <= 1
    out = []
    for i, p in enumerate(ph):
        if p.vowel:
            s = p.sym
            if mono:
                pass
            elif p.stressed:
                s += STRESS
            elif p.sym == "е":
                s += CLOSE_I
            elif p.sym == "и":
                s += CLOSE_E
            elif p.sym == "о":
                nxt = next((q for q in ph[i + 1:] if q.vowel), None)
                if nxt is not None and nxt.sym == "у" and nxt.stressed:
                    s += CLOSE_U
            out.append(s)
        else:
            s = p.sym
            if len(s) == 2 and s[0] == "д":
                s = "д" + TIE + s[1]
            if p.long:
                s += LONG
            if p.soft and p.sym != "й":
                s += SOFT
            out.append(s)
    return "".join(out)


def transcribe(text):
    texts = [w for w in text.replace(",", " ").split() if w]
    words = [assimilate(parse(w)) for w in texts]
    # An enclitic is said as one word with the word before it, so voicing
    # goes across the space (хоч би: [ход͡ж би]); full words stay apart.
    for a, b, b_text in zip(words, words[1:], texts[1:]):
        if b_text in ENCLITICS and a and b and not a[-1].vowel and not b[0].vowel and \
                b[0].sym in VOICED_OBSTRUENTS and a[-1].sym in VOICED_PAIR:
            a[-1].sym = VOICED_PAIR[a[-1].sym]
    return "[" + " ".join(render(w) for w in words) + "]"


if __name__ == "__main__":
    for line in sys.stdin:
        line = line.strip()
        if line:
            print(line, transcribe(line))
