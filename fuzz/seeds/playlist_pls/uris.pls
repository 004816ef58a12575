[playlist]
File1=file:///abs/%E6%AD%8C.mp3
File2=file://host/x.mp3
File3=file:relative%4.ogg
