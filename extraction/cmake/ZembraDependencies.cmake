# Third-party libraries of the extraction library, all from Debian packages. Each module that
# needs one appends it here, so the standalone build, the whole project and the fuzz build agree.
set(ZEMBRA_DEPENDENCIES "")
