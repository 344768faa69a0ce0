// Lintova: routines for NUL-terminated single-byte Windows-1251 strings.
//
// Every string is owned by the caller, who sizes its buffer for the result:
//  - InsIntoStr: old length + inserted length + 1;
//  - SReplace:   old length - pattern length + replacement length + 1;
//  - AlphaToDigit: 2 bytes per Ukrainian letter of the source + 1.
// DelFromStr and LargeToSmall never lengthen a string. The library keeps no
// state; temporary storage lives only inside a call. When that storage cannot
// be had, the string is left as it is (DelFromStr keeps the deletions made so
// far and returns their count).
#pragma once

#if defined(LINTOVA_BUILDING)
#define LINTOVA_API __attribute__((visibility("default")))
#else
#define LINTOVA_API
#endif

// Inserts text at point (which lies inside dest, or at its terminator). Returns 0.
LINTOVA_API int InsIntoStr(char* dest, char* text, char* point);
// Deletes up to maxCount occurrences of pattern, each search restarting at the
// start of the string. Returns the number of deletions (maxCount for an empty pattern).
LINTOVA_API int DelFromStr(char* str, char* pattern, unsigned maxCount);
// Replaces the first occurrence of pattern. Returns 1 when replaced, else 0.
LINTOVA_API int SReplace(char* str, char* pattern, char* replacement);
// Writes the letter code of source: two digits per Ukrainian letter, others skipped.
LINTOVA_API void AlphaToDigit(char* source, char* dest);
// 1 for the ten lower-case Ukrainian vowels, else 0.
LINTOVA_API int InVocal(char c);
// 1 for the sixteen punctuation characters of the dictionary, else 0.
LINTOVA_API int InPunct(char c);
// Lowers the Cyrillic capitals (Ё and Latin letters stay), in place.
LINTOVA_API void LargeToSmall(char* str);
