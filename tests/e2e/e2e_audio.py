"""What SDL's disk audio driver wrote: the program's mixer output, signed 16-bit native
order, two channels at 44100 Hz. The driver writes silence continuously once the device is
open, so the file's size says nothing: count the samples that are not silent.
"""

import array
import math
import os

RATE_HZ = 44100
CHANNELS = 2
FRAME_BYTES = 2 * CHANNELS


def size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def _samples(path, start_byte=0):
    start_byte -= start_byte % FRAME_BYTES
    with open(path, "rb") as f:
        f.seek(start_byte)
        data = f.read()
    data = data[:len(data) - len(data) % FRAME_BYTES]
    samples = array.array("h")
    samples.frombytes(data)
    return samples


def non_silent_samples(path, start_byte=0):
    """Samples (both channels) other than zero from start_byte to the end of the file."""
    if size(path) <= start_byte:
        return 0
    samples = _samples(path, start_byte)
    return len(samples) - samples.count(0)


def _goertzel_power(block, frequency_hz):
    coefficient = 2.0 * math.cos(2.0 * math.pi * frequency_hz / RATE_HZ)
    s1 = s2 = 0.0
    for x in block:
        s1, s2 = x + coefficient * s1 - s2, s1
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2


def tone_onsets(path, start_byte, frequencies_hz, window_ms=20, min_windows=4):
    """For each frequency, the time in seconds (from start_byte) at which the left channel
    first holds an almost pure tone of it for min_windows windows in a row, or None.
    Speech never holds one pitch that purely for so long; a beep or a test tone does."""
    left = _samples(path, start_byte)[::CHANNELS]
    window = RATE_HZ * window_ms // 1000
    onsets = {f: None for f in frequencies_hz}
    runs = {f: 0 for f in frequencies_hz}
    for first in range(0, len(left) - window, window):
        block = left[first:first + window]
        energy = sum(x * x for x in block)
        loud = energy >= window * 100.0 ** 2  # quieter than an amplitude of about 140: silence
        for f in frequencies_hz:
            # A pure tone of f puts about half the block's energy times its length in the bin.
            pure = loud and _goertzel_power(block, f) > 0.6 * window * energy / 2.0
            runs[f] = runs[f] + 1 if pure else 0
            if onsets[f] is None and runs[f] == min_windows:
                onsets[f] = (first - (min_windows - 1) * window) / RATE_HZ
    return onsets
