/* Crunchlib: compresses or decompresses one file on disk in the gzip format.
 *
 * The file name is an 8-bit (CP949), zero-terminated text: a bare name taken relative to the
 * current working folder, or a full path. */
#ifndef WARDBANK_INTERFACES_CRUNCHLIB_H
#define WARDBANK_INTERFACES_CRUNCHLIB_H

#if defined(_WIN32)
#if defined(CRUNCHLIB_BUILD)
#define CRUNCHLIB_API __declspec(dllexport)
#else
#define CRUNCHLIB_API __declspec(dllimport)
#endif
#define CRUNCHLIB_CALL __cdecl
#else
#define CRUNCHLIB_API __attribute__((visibility("default")))
#define CRUNCHLIB_CALL
#endif

#define CRUNCHLIB_COMPRESS 1
#define CRUNCHLIB_DECOMPRESS (-1)
#define CRUNCHLIB_FAILED (-1)
#define CRUNCHLIB_DONE 1

#ifdef __cplusplus
extern "C" {
#endif

/* reserved: always 0 (any other value is ignored).
 * mode 1: compresses fileName into a file beside it whose name is fileName with its final
 *   character replaced by 'Z' ('z' when that character is a lower-case letter), so
 *   "SEND.TMP" gives "SEND.TMZ". A name without an extension, or whose final character is
 *   already 'Z' or 'z', is refused.
 * mode -1: fileName must end in ".gz" (any case); decompresses it into the same name without
 *   that suffix. Every member of a multi-member file is decompressed.
 * The input file is kept. The output appears under its final name only when complete; an
 * existing file of that name is replaced. Returns CRUNCHLIB_FAILED (-1) on any failure and
 * CRUNCHLIB_DONE (1) on success. */
CRUNCHLIB_API int CRUNCHLIB_CALL ZipUnzip(int reserved, int mode, const char* fileName);

#ifdef __cplusplus
}
#endif

#endif /* WARDBANK_INTERFACES_CRUNCHLIB_H */
