#pragma once

inline constexpr const char* kUsage =
    "usage: marsolt-cli [--home DIR] COMMAND ...\n"
    "  marsolt-cli convert  --device DEV --raw RAW --output DAT [--binsize N] [--force]\n"
    "  marsolt-cli dump     DAT [--binsize N]\n"
    "  marsolt-cli config   DEV [--write OUT]\n"
    "  marsolt-cli simulate --device DEV (--output RAW --frames N | --port NAME [--seconds S] |\n"
    "                       --pty LINK [--seconds S]) [--seed S] [--damage K] [--skip N]\n"
    "                       [--clean] [--noise S] [--drift D] [--saturate]   (a meter in clean water)\n"
    "  marsolt-cli acquire  --device DEV --port NAME --output DAT [--binsize N] [--seconds S] [--force]\n"
    "  marsolt-cli diagnose --device DEV --raw RAW --report RPT [--samples N]\n"
    "\n"
    "Port names COM1 to COM4 map to device paths in section [Ports] of Marsolt.ini beside the program\n"
    "(or in DIR with --home);\n"
    "any other port name is a raw capture file (acquire: a serial device path is also accepted).\n";
