# Copies one schema file for libprotobuf's own generator with the package renamed (tmb -> tmb_pb), so
# that its classes and ours can sit in one benchmark program. The wire form and the JSON field names
# do not depend on the package.
#   cmake -DIN=<schema file> -DOUT=<copy> -P peer_schema.cmake
file(READ ${IN} text)
string(REGEX REPLACE "package tmb;" "package tmb_pb;" text "${text}")
string(REGEX REPLACE "\\(tmb\\." "(tmb_pb." text "${text}")
string(REGEX REPLACE "([^A-Za-z0-9_])tmb\\.([A-Za-z])" "\\1tmb_pb.\\2" text "${text}")
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
