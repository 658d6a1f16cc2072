/* Symbols of libtunerlib.so that a loading program may use; everything
 * else stays inside the library. */
#ifndef TUNER_EXPORT_H
#define TUNER_EXPORT_H

#define TUNER_EXPORT __attribute__((visibility("default")))
#define TUNER_LOCAL __attribute__((visibility("hidden")))

#endif
