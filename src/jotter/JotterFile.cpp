// jotter file: see JotterFile.h
