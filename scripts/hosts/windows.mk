# Cross-builds a headless Windows x64 Pd from Pd's own source folder with
# mingw-w64: the program lives in pd.dll (every symbol exported, as externals
# link back to it), pd.com is the console program that runs it, pd.exe the
# same without a console.  Audio and MIDI are the dummy back ends: the tests
# run with -nosound -nomidi.
#   make -f windows.mk PD_SRC=.../puredata-0.53.1+ds/src OUT=DIR [FLOATSIZE=64]
# FLOATSIZE=64 builds Pd64 as pd64.dll, pd64.com and pd64.exe.

PD_SRC ?= src
OUT ?= out
FLOATSIZE ?= 32
CC = x86_64-w64-mingw32-gcc

NAME := $(if $(filter 64,$(FLOATSIZE)),pd64,pd)

CORE := d_arithmetic d_array d_ctl d_dac d_delay d_fft d_fft_fftsg d_filter \
  d_global d_math d_misc d_osc d_resample d_soundfile d_soundfile_aiff \
  d_soundfile_caf d_soundfile_next d_soundfile_wave d_ugen g_all_guis g_array \
  g_bang g_canvas g_clone g_editor g_editor_extras g_graph g_guiconnect g_io \
  g_mycanvas g_numbox g_radio g_readwrite g_rtext g_scalar g_slider \
  g_template g_text g_toggle g_traversal g_undo g_vumeter m_atom m_binbuf \
  m_class m_conf m_glob m_memory m_obj m_pd m_sched s_audio s_inter \
  s_inter_gui s_loader s_main s_net s_path s_print s_utf8 x_acoustics \
  x_arithmetic x_array x_connective x_file x_gui x_interface x_list x_midi \
  x_misc x_net x_scalar x_text x_time x_vexp x_vexp_fun x_vexp_if \
  s_file s_midi s_audio_dummy s_midi_dummy

OBJ := $(OUT)/obj$(FLOATSIZE)
OBJS := $(CORE:%=$(OBJ)/%.o)

CFLAGS = -O2 -mms-bitfields -DPD -DPD_INTERNAL -DUSEAPI_DUMMY -DHAVE_UNISTD_H \
  -DWINVER=0x0502 -DPD_FLOATSIZE=$(FLOATSIZE) -DINSTALL_PREFIX='"/pd"' -w
# Static runtime (libgcc, winpthread): the DLL then needs only Windows' own.
LIBS = -static -lpthread -lws2_32 -lwinmm -lole32

all: $(OUT)/$(NAME).dll $(OUT)/$(NAME).com $(OUT)/$(NAME).exe

$(OBJ)/%.o: $(PD_SRC)/%.c $(MAKEFILE_LIST) | $(OBJ)
	$(CC) $(CFLAGS) -c -o $@ $<

$(OBJ):
	mkdir -p $@

# The import library (and a .def) come with the DLL, for linking externals.
$(OUT)/$(NAME).dll: $(OBJS)
	$(CC) -shared -o $@ $(OBJS) $(LIBS) -Wl,--export-all-symbols -Wl,--exclude-libs,ALL \
	  -Wl,--out-implib=$(OUT)/$(NAME).lib -Wl,--output-def=$(OUT)/$(NAME).def

$(OUT)/$(NAME).com: $(OBJ)/s_entry.o $(OUT)/$(NAME).dll
	$(CC) -o $@ $< $(OUT)/$(NAME).lib $(LIBS)

$(OUT)/$(NAME).exe: $(OBJ)/s_entry.o $(OUT)/$(NAME).dll
	$(CC) -mwindows -o $@ $< $(OUT)/$(NAME).lib $(LIBS)

.PHONY: all
